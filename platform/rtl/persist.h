// TPersistent: objects that can be assigned to one another and streamed.
#pragma once

#include "platform/rtl/system.h"

namespace plat {

class TFiler;

class TPersistent : public TObject {
  PLAT_DECLARE_CLASS(TPersistent, TObject)
  // Copies Source into this object. The base asks Source to do it
  // (Source->AssignTo(this)); nil raises the assign error.
  virtual void Assign(TPersistent* Source);
  // The object that owns this one for naming and streaming, or nullptr.
  virtual TPersistent* GetOwner() { return nullptr; }
  virtual std::string GetNamePath();

 protected:
  friend class TFiler;
  // Copies this object into Dest; the base raises EConvertError
  // "Cannot assign a <this class> to a <Dest class>".
  virtual void AssignTo(TPersistent* Dest);
  // Declares unpublished data for form streaming.
  virtual void DefineProperties(TFiler* Filer) {}
  // Raises EConvertError "Cannot assign a <Source class or nil> to a <this class>".
  [[noreturn]] void AssignError(TPersistent* Source);
};

}  // namespace plat
