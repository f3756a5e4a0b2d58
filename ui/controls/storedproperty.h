#pragma once
// A stored property of the component pack's persistent parts: a getter and a
// writer that stores the value and calls the class's Changed() only when the
// value differs. Used inside a class body; leaves the access at private.

#define TESS_STORED_PROPERTY(Type, Name, Initial)                                                                      \
public:                                                                                                                \
    Type Get##Name() const { return F##Name; }                                                                         \
    void Set##Name(Type Value) {                                                                                       \
        if (F##Name == Value) return;                                                                                  \
        F##Name = Value;                                                                                               \
        Changed();                                                                                                     \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    Type F##Name = Initial;
