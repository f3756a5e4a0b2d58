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

#define TESS_EXCEPTION_CLASS(Name, Base)                                                                     \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
    }

TESS_EXCEPTION_CLASS(EStreamError, Exception);
TESS_EXCEPTION_CLASS(EReadError, EStreamError);
TESS_EXCEPTION_CLASS(EWriteError, EStreamError);
TESS_EXCEPTION_CLASS(EFOpenError, EStreamError);
TESS_EXCEPTION_CLASS(EFCreateError, EStreamError);
TESS_EXCEPTION_CLASS(EComponentError, Exception);
TESS_EXCEPTION_CLASS(EConvertError, Exception);
TESS_EXCEPTION_CLASS(EInOutError, Exception);
TESS_EXCEPTION_CLASS(EOSError, Exception);
TESS_EXCEPTION_CLASS(EOutOfMemory, Exception);
TESS_EXCEPTION_CLASS(EListError, Exception);

} // namespace tess
