/*
 * Defines the runtime-class record of every exception declared in the header, and the helpers that
 * raise the common ones. Each PLAT_IMPLEMENT_CLASS line passes a class, the same parent its
 * PLAT_EXCEPTION declaration gives it, and NewObject instantiated for that class. A new exception
 * therefore needs a matching entry in both lists, with the same parent. The helpers build their
 * messages from the shared rtl_messages strings, so callers never assemble the text themselves.
 */
#include "platform/rtl/exceptions.h"

#include <string>

#include "platform/rtl/rtl_messages.h"

namespace plat {

// Exception itself sits under TObject; every later line names a parent that appears above it, so
// the list reads in hierarchy order.
PLAT_IMPLEMENT_CLASS(Exception, TObject, &NewObject<Exception>)
PLAT_IMPLEMENT_CLASS(EAbort, Exception, &NewObject<EAbort>)
PLAT_IMPLEMENT_CLASS(EAbstractError, Exception, &NewObject<EAbstractError>)
PLAT_IMPLEMENT_CLASS(EHeapException, Exception, &NewObject<EHeapException>)
PLAT_IMPLEMENT_CLASS(EOutOfMemory, EHeapException, &NewObject<EOutOfMemory>)
PLAT_IMPLEMENT_CLASS(EInvalidPointer, EHeapException, &NewObject<EInvalidPointer>)
PLAT_IMPLEMENT_CLASS(EOutOfResources, EOutOfMemory, &NewObject<EOutOfResources>)
PLAT_IMPLEMENT_CLASS(EConvertError, Exception, &NewObject<EConvertError>)
PLAT_IMPLEMENT_CLASS(EInvalidCast, Exception, &NewObject<EInvalidCast>)
PLAT_IMPLEMENT_CLASS(EIntError, Exception, &NewObject<EIntError>)
PLAT_IMPLEMENT_CLASS(EDivByZero, EIntError, &NewObject<EDivByZero>)
PLAT_IMPLEMENT_CLASS(ERangeError, EIntError, &NewObject<ERangeError>)
PLAT_IMPLEMENT_CLASS(EIntOverflow, EIntError, &NewObject<EIntOverflow>)
PLAT_IMPLEMENT_CLASS(EMathError, Exception, &NewObject<EMathError>)
PLAT_IMPLEMENT_CLASS(EInvalidOp, EMathError, &NewObject<EInvalidOp>)
PLAT_IMPLEMENT_CLASS(EZeroDivide, EMathError, &NewObject<EZeroDivide>)
PLAT_IMPLEMENT_CLASS(EOverflow, EMathError, &NewObject<EOverflow>)
PLAT_IMPLEMENT_CLASS(EUnderflow, EMathError, &NewObject<EUnderflow>)
PLAT_IMPLEMENT_CLASS(EInOutError, Exception, &NewObject<EInOutError>)
PLAT_IMPLEMENT_CLASS(EOSError, Exception, &NewObject<EOSError>)
PLAT_IMPLEMENT_CLASS(EExternalException, Exception, &NewObject<EExternalException>)
PLAT_IMPLEMENT_CLASS(EListError, Exception, &NewObject<EListError>)
PLAT_IMPLEMENT_CLASS(EStringListError, Exception, &NewObject<EStringListError>)
PLAT_IMPLEMENT_CLASS(EStreamError, Exception, &NewObject<EStreamError>)
PLAT_IMPLEMENT_CLASS(EFCreateError, EStreamError, &NewObject<EFCreateError>)
PLAT_IMPLEMENT_CLASS(EFOpenError, EStreamError, &NewObject<EFOpenError>)
PLAT_IMPLEMENT_CLASS(EFilerError, EStreamError, &NewObject<EFilerError>)
PLAT_IMPLEMENT_CLASS(EReadError, EFilerError, &NewObject<EReadError>)
PLAT_IMPLEMENT_CLASS(EWriteError, EFilerError, &NewObject<EWriteError>)
PLAT_IMPLEMENT_CLASS(EClassNotFound, EFilerError, &NewObject<EClassNotFound>)
PLAT_IMPLEMENT_CLASS(EMethodNotFound, EFilerError, &NewObject<EMethodNotFound>)
PLAT_IMPLEMENT_CLASS(EInvalidImage, EFilerError, &NewObject<EInvalidImage>)
PLAT_IMPLEMENT_CLASS(EResNotFound, Exception, &NewObject<EResNotFound>)
PLAT_IMPLEMENT_CLASS(EPropertyError, Exception, &NewObject<EPropertyError>)
PLAT_IMPLEMENT_CLASS(EPropertyConvertError, Exception, &NewObject<EPropertyConvertError>)
PLAT_IMPLEMENT_CLASS(EComponentError, Exception, &NewObject<EComponentError>)
PLAT_IMPLEMENT_CLASS(EInvalidOperation, Exception, &NewObject<EInvalidOperation>)
PLAT_IMPLEMENT_CLASS(EThread, Exception, &NewObject<EThread>)
PLAT_IMPLEMENT_CLASS(EBitsError, Exception, &NewObject<EBitsError>)
PLAT_IMPLEMENT_CLASS(ERegistryException, Exception, &NewObject<ERegistryException>)
PLAT_IMPLEMENT_CLASS(EInvalidGraphic, Exception, &NewObject<EInvalidGraphic>)
PLAT_IMPLEMENT_CLASS(EInvalidGraphicOperation, Exception, &NewObject<EInvalidGraphicOperation>)
PLAT_IMPLEMENT_CLASS(EOutlineError, Exception, &NewObject<EOutlineError>)
PLAT_IMPLEMENT_CLASS(EDBEditError, Exception, &NewObject<EDBEditError>)

void Abort() { throw EAbort(sOperationAborted); }

// The message is sOutOfMemory as it stands; nothing is appended.
void OutOfMemoryError() { throw EOutOfMemory(sOutOfMemory); }

// The text is sListIndexPrefix, the decimal index and a closing parenthesis: Index -1 ends in
// "-1)", Index 12 in "12)".
void ListIndexError(int32_t Index) {
  throw EListError(sListIndexPrefix + std::to_string(Index) + ")");
}

}  // namespace plat
