#pragma once
// The class library's exception root and the error classes raised across layers.

#include <exception>
#include <string>

namespace tess {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }

    std::string Message;
};

#define TESS_EXCEPTION_CLASS(Name, Base)                                                                               \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
    }

TESS_EXCEPTION_CLASS(EStreamError, Exception);
TESS_EXCEPTION_CLASS(EReadError, EStreamError);
TESS_EXCEPTION_CLASS(EWriteError, EStreamError);
TESS_EXCEPTION_CLASS(EFOpenError, EStreamError);
TESS_EXCEPTION_CLASS(EFCreateError, EStreamError);
TESS_EXCEPTION_CLASS(EComponentError, Exception);
TESS_EXCEPTION_CLASS(EConvertError, Exception);
// A virtual operation the class leaves to its descendants was called on it.
TESS_EXCEPTION_CLASS(EAbstractError, Exception);
TESS_EXCEPTION_CLASS(EOutOfMemory, Exception);
TESS_EXCEPTION_CLASS(EListError, Exception);

// File and folder errors carry the code the message was made from.
class EInOutError : public Exception {
public:
    explicit EInOutError(std::string message, int errorCode = 0)
        : Exception(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};

// A failed system call: ErrorCode is the errno value.
class EOSError : public Exception {
public:
    explicit EOSError(std::string message, int errorCode = 0) : Exception(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};

// Silent exception: the application's handler shows nothing for it.
TESS_EXCEPTION_CLASS(EAbort, Exception);
TESS_EXCEPTION_CLASS(EInvalidCast, Exception);
TESS_EXCEPTION_CLASS(EInvalidOperation, Exception);
TESS_EXCEPTION_CLASS(EInvalidPointer, Exception);
TESS_EXCEPTION_CLASS(EStringListError, Exception);
TESS_EXCEPTION_CLASS(EIniFileException, Exception);
TESS_EXCEPTION_CLASS(ERegistryException, Exception);
TESS_EXCEPTION_CLASS(EIntError, Exception);
TESS_EXCEPTION_CLASS(EDivByZero, EIntError);
TESS_EXCEPTION_CLASS(ERangeError, EIntError);
TESS_EXCEPTION_CLASS(EIntOverflow, EIntError);
TESS_EXCEPTION_CLASS(EMathError, Exception);
TESS_EXCEPTION_CLASS(EInvalidOp, EMathError);
TESS_EXCEPTION_CLASS(EZeroDivide, EMathError);
TESS_EXCEPTION_CLASS(EOverflow, EMathError);
TESS_EXCEPTION_CLASS(EUnderflow, EMathError);
TESS_EXCEPTION_CLASS(EInvalidArgument, EMathError);
// Graphics errors: a picture the codecs cannot read or write, a drawing request a
// picture does not support, a system drawing object that cannot be made.
TESS_EXCEPTION_CLASS(EInvalidGraphic, Exception);
TESS_EXCEPTION_CLASS(EInvalidGraphicOperation, Exception);
TESS_EXCEPTION_CLASS(EOutOfResources, EOutOfMemory);
TESS_EXCEPTION_CLASS(EThread, Exception);
TESS_EXCEPTION_CLASS(EResNotFound, Exception);

} // namespace tess
