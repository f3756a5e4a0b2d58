#pragma once
// Component streaming: a component written to a stream with its class, its
// name, its stored values and the components stored inside it, and read back
// into an instance.
//
// The stream: the signature "TPF0"; then per component its class name and
// name, its values as (name, type, value) ended by an empty name, then its
// children the same way, ended by an empty class name. Strings carry a 32-bit
// little-endian length. A component names its values in DefineProperties
// (controls their published ones in DefinePublishedProperties) and its
// children in GetChildren; ReadState reads both back. A child not yet there
// is made from the class registered under its name, owned by the root.
//
// Reading a damaged or foreign stream raises EReadError with the reason; an
// unknown value name, a class not registered or a value of the wrong type
// does too. The root leaves the loading state (and its components get
// Loaded) also when reading fails.

#include "platform/classlib/component.h"
#include "platform/sys/exception.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tess {

class TStream;

enum class TValueType : uint8_t { vaNull = 0, vaList = 1, vaInt32 = 4, vaFalse = 8, vaTrue = 9, vaString = 12 };

class TFiler : public TObject {
public:
    using TReaderProc = std::function<void(TReader* Reader)>;
    using TWriterProc = std::function<void(TWriter* Writer)>;
    explicit TFiler(TStream* Stream) : FStream(Stream) {}
    // A stored value: written with WriteData when HasData, read with ReadData.
    virtual void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                                bool HasData) = 0;
    TComponent* GetRoot() const { return FRoot; }

protected:
    static void DefinePropertiesOf(TComponent* C, TFiler* Filer) { C->DefineProperties(Filer); }
    TStream* FStream;
    TComponent* FRoot = nullptr;
};

class TWriter : public TFiler {
public:
    using TFiler::TFiler;
    void WriteRootComponent(TComponent* Root);
    // Writes one component with its values and children.
    void WriteComponent(TComponent* Component);
    void WriteInteger(int32_t Value);
    void WriteBoolean(bool Value);
    void WriteString(const std::string& Value);
    void WriteListBegin();
    void WriteListEnd();
    void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                        bool HasData) override;
    // The values, then the children, of a component (TComponent::WriteState).
    void WriteData(TComponent* Instance);

private:
    void WriteName(const std::string& S);
    void WriteValueType(TValueType T);
};

class TReader : public TFiler {
public:
    using TFiler::TFiler;
    // Reads the stream's root component into Root, which must be of the stored class.
    void ReadRootComponent(TComponent* Root);
    int32_t ReadInteger();
    bool ReadBoolean();
    std::string ReadString();
    void ReadListBegin();
    void ReadListEnd();
    bool EndOfList();
    TValueType NextValue();
    void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                        bool HasData) override;
    // The values, then the children, of a component (TComponent::ReadState).
    void ReadData(TComponent* Instance);

private:
    std::string ReadName();
    TValueType ReadValueType();
    void Expect(TValueType T);
    void ReadProperty(TComponent* Instance);
    void ReadChild(TComponent* Parent);
    std::string FPropName;
    bool FPropFound = false;
    int FDepth = 0;
};

// A stored integer, Boolean or string reached through a getter and a setter;
// written only when Stored.
template <class Get, class Set>
void DefineInteger(TFiler* Filer, const std::string& Name, Get G, Set S, bool Stored = true) {
    Filer->DefineProperty(
        Name, [&](TReader* R) { S(R->ReadInteger()); }, [&](TWriter* W) { W->WriteInteger(int32_t(G())); }, Stored);
}
template <class Get, class Set>
void DefineBoolean(TFiler* Filer, const std::string& Name, Get G, Set S, bool Stored = true) {
    Filer->DefineProperty(
        Name, [&](TReader* R) { S(R->ReadBoolean()); }, [&](TWriter* W) { W->WriteBoolean(bool(G())); }, Stored);
}
template <class Get, class Set>
void DefineString(TFiler* Filer, const std::string& Name, Get G, Set S, bool Stored = true) {
    Filer->DefineProperty(
        Name, [&](TReader* R) { S(R->ReadString()); }, [&](TWriter* W) { W->WriteString(G()); }, Stored);
}

// Makes a component of a class the reader meets in a stream.
using TComponentFactory = std::function<TComponent*(TComponent* Owner)>;
void RegisterComponentClass(const std::string& ClassName, TComponentFactory Create);

} // namespace tess
