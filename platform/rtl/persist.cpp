/*
 * Base assignment works by double dispatch: Assign asks Source->AssignTo, whose base makes the
 * destination raise EConvertError naming both classes, so a subclass accepts copies by overriding
 * either side.
 */
#include "platform/rtl/persist.h"

#include "platform/rtl/exceptions.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TPersistent, TObject, &NewObject<TPersistent>)

void TPersistent::Assign(TPersistent* Source) {
  if (Source != nullptr)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
  std::string SourceName = Source != nullptr ? Source->ClassName() : "nil";
  throw EConvertError("Cannot assign a " + SourceName + " to a " + ClassName());
}

std::string TPersistent::GetNamePath() { return ClassName(); }

}  // namespace plat
