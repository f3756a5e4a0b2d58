#pragma once
// Root of the class hierarchy.

#include <string>

namespace tess {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    // The class's own name without namespace, as the class library reports it.
    std::string ClassName() const;
};

class TPersistent : public TObject {
public:
    // Copies Source into this object; raises EConvertError when the pair is not supported.
    virtual void Assign(TPersistent* Source);

protected:
    virtual void AssignTo(TPersistent* Dest);
};

} // namespace tess
