// The exception hierarchy. Every exception is a TObject with a message; it
// can be cloned (same class, same message) and raised again with its own
// class, so a worker can keep one and re-raise it on another thread.
#pragma once

#include <exception>
#include <string>

#include "platform/rtl/system.h"

namespace plat {

class Exception : public TObject, public std::exception {
  PLAT_DECLARE_CLASS(Exception, TObject)
  explicit Exception(std::string Message = std::string()) : Message(std::move(Message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  // A new exception of the same class with the same message.
  virtual Exception* Clone() const { return new Exception(*this); }
  // Throws a copy of this exception with its dynamic class.
  [[noreturn]] virtual void Raise() const { throw Exception(*this); }

  std::string Message;
};

}  // namespace plat

// Declares an exception class deriving from Parent with Parent's
// constructors, cloning and re-raising.
#define PLAT_EXCEPTION(Self, Parent)                                        \
  class Self : public Parent {                                              \
    PLAT_DECLARE_CLASS(Self, Parent)                                        \
    using Parent::Parent;                                                   \
    ::plat::Exception* Clone() const override { return new Self(*this); }   \
    [[noreturn]] void Raise() const override { throw Self(*this); }         \
  }

namespace plat {

PLAT_EXCEPTION(EAbort, Exception);
PLAT_EXCEPTION(EAbstractError, Exception);
PLAT_EXCEPTION(EHeapException, Exception);
PLAT_EXCEPTION(EOutOfMemory, EHeapException);
PLAT_EXCEPTION(EInvalidPointer, EHeapException);
PLAT_EXCEPTION(EOutOfResources, EOutOfMemory);
PLAT_EXCEPTION(EConvertError, Exception);
PLAT_EXCEPTION(EInvalidCast, Exception);
PLAT_EXCEPTION(EIntError, Exception);
PLAT_EXCEPTION(EDivByZero, EIntError);
PLAT_EXCEPTION(ERangeError, EIntError);
PLAT_EXCEPTION(EIntOverflow, EIntError);
PLAT_EXCEPTION(EMathError, Exception);
PLAT_EXCEPTION(EInvalidOp, EMathError);
PLAT_EXCEPTION(EZeroDivide, EMathError);
PLAT_EXCEPTION(EOverflow, EMathError);
PLAT_EXCEPTION(EUnderflow, EMathError);
PLAT_EXCEPTION(EInOutError, Exception);
PLAT_EXCEPTION(EOSError, Exception);
PLAT_EXCEPTION(EExternalException, Exception);
PLAT_EXCEPTION(EListError, Exception);
PLAT_EXCEPTION(EStringListError, Exception);
PLAT_EXCEPTION(EStreamError, Exception);
PLAT_EXCEPTION(EFCreateError, EStreamError);
PLAT_EXCEPTION(EFOpenError, EStreamError);
PLAT_EXCEPTION(EFilerError, EStreamError);
PLAT_EXCEPTION(EReadError, EFilerError);
PLAT_EXCEPTION(EWriteError, EFilerError);
PLAT_EXCEPTION(EClassNotFound, EFilerError);
PLAT_EXCEPTION(EMethodNotFound, EFilerError);
PLAT_EXCEPTION(EInvalidImage, EFilerError);
PLAT_EXCEPTION(EResNotFound, Exception);
PLAT_EXCEPTION(EPropertyError, Exception);
PLAT_EXCEPTION(EPropertyConvertError, Exception);
PLAT_EXCEPTION(EComponentError, Exception);
PLAT_EXCEPTION(EInvalidOperation, Exception);
PLAT_EXCEPTION(EThread, Exception);
PLAT_EXCEPTION(EBitsError, Exception);
PLAT_EXCEPTION(ERegistryException, Exception);
PLAT_EXCEPTION(EInvalidGraphic, Exception);
PLAT_EXCEPTION(EInvalidGraphicOperation, Exception);
PLAT_EXCEPTION(EOutlineError, Exception);
// Raised by masked and numeric edit validation.
PLAT_EXCEPTION(EDBEditError, Exception);

// Raises the silent exception that unwinds without a message.
[[noreturn]] void Abort();
// Raises EOutOfMemory "Out of memory".
[[noreturn]] void OutOfMemoryError();
// Raises EListError "List index out of bounds (Index)", the one text of a bad
// index into any list.
[[noreturn]] void ListIndexError(int32_t Index);

}  // namespace plat
