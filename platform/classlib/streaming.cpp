#include "platform/classlib/streaming.h"

#include "platform/classlib/controls.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"

#include <map>

namespace tess {

namespace {

constexpr char Signature[4] = {'T', 'P', 'F', '0'};
constexpr int kMaxDepth = 64;

std::map<std::string, TComponentFactory>& Registry() {
    static std::map<std::string, TComponentFactory> r;
    return r;
}

} // namespace

void RegisterComponentClass(const std::string& ClassName, TComponentFactory Create) {
    Registry()[ClassName] = std::move(Create);
}

// ---------------------------------------------------------------- the component's side

void TComponent::DefineProperties(TFiler* Filer) { (void)Filer; }

void TComponent::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    if (Root != this) return;
    for (TComponent* c : FComponents) {
        auto* control = dynamic_cast<TControl*>(c);
        if (control == nullptr || control->GetParent() == nullptr) Proc(c);
    }
}

void TComponent::ReadState(TReader* Reader) { Reader->ReadData(this); }

void TComponent::WriteState(TWriter* Writer) { Writer->WriteData(this); }

void TControl::DefineProperties(TFiler* Filer) {
    DefinePublishedProperties(Filer);
    TComponent::DefineProperties(Filer);
}

void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    std::vector<TControl*> all(FControls.begin(), FControls.end());
    all.insert(all.end(), FWinControls.begin(), FWinControls.end());
    for (TControl* c : all)
        if (c->GetOwner() == Root) Proc(c);
    // A root window stores its non-visual components too.
    if (Root == this) {
        for (int i = 0; i < GetComponentCount(); ++i) {
            if (dynamic_cast<TControl*>(GetComponent(i)) == nullptr) Proc(GetComponent(i));
        }
    }
}

// ---------------------------------------------------------------- writing

void TWriter::WriteName(const std::string& S) {
    uint8_t n[4];
    StoreLE32(n, uint32_t(S.size()));
    FStream->WriteBuffer(n, 4);
    if (!S.empty()) FStream->WriteBuffer(S.data(), int64_t(S.size()));
}

void TWriter::WriteValueType(TValueType T) {
    uint8_t b = uint8_t(T);
    FStream->WriteBuffer(&b, 1);
}

void TWriter::WriteInteger(int32_t Value) {
    WriteValueType(TValueType::vaInt32);
    uint8_t n[4];
    StoreLE32(n, uint32_t(Value));
    FStream->WriteBuffer(n, 4);
}

void TWriter::WriteBoolean(bool Value) { WriteValueType(Value ? TValueType::vaTrue : TValueType::vaFalse); }

void TWriter::WriteString(const std::string& Value) {
    WriteValueType(TValueType::vaString);
    WriteName(Value);
}

void TWriter::WriteListBegin() { WriteValueType(TValueType::vaList); }

void TWriter::WriteListEnd() { WriteValueType(TValueType::vaNull); }

void TWriter::DefineProperty(const std::string& Name, const TReaderProc&, const TWriterProc& WriteData, bool HasData) {
    if (!HasData || !WriteData) return;
    WriteName(Name);
    WriteData(this);
}

void TWriter::WriteRootComponent(TComponent* Root) {
    FRoot = Root;
    FStream->WriteBuffer(Signature, 4);
    WriteComponent(Root);
}

void TWriter::WriteComponent(TComponent* Component) {
    WriteName(Component->ClassName());
    WriteName(Component->GetName());
    Component->WriteState(this);
}

void TWriter::WriteData(TComponent* Instance) {
    DefinePropertiesOf(Instance, this);
    WriteName("");
    Instance->GetChildren([this](TComponent* Child) { WriteComponent(Child); }, FRoot);
    WriteName("");
}

// ---------------------------------------------------------------- reading

std::string TReader::ReadName() {
    uint8_t n[4];
    FStream->ReadBuffer(n, 4);
    uint32_t size = LoadLE32(n);
    // A length beyond what is left is damage, not a reason to allocate.
    if (int64_t(size) > FStream->GetSize() - FStream->GetPosition())
        throw EReadError("Stream read error: a name runs past the end of the stream");
    std::string s(size, '\0');
    if (size > 0) FStream->ReadBuffer(s.data(), size);
    return s;
}

TValueType TReader::ReadValueType() {
    uint8_t b = 0;
    FStream->ReadBuffer(&b, 1);
    switch (TValueType(b)) {
    case TValueType::vaNull:
    case TValueType::vaList:
    case TValueType::vaInt32:
    case TValueType::vaFalse:
    case TValueType::vaTrue:
    case TValueType::vaString: return TValueType(b);
    }
    throw EReadError("Invalid property value: unknown value type " + std::to_string(b));
}

TValueType TReader::NextValue() {
    TValueType t = ReadValueType();
    FStream->Seek(-1, TSeekOrigin::soCurrent);
    return t;
}

void TReader::Expect(TValueType T) {
    if (ReadValueType() != T) throw EReadError("Invalid property value");
}

int32_t TReader::ReadInteger() {
    Expect(TValueType::vaInt32);
    uint8_t n[4];
    FStream->ReadBuffer(n, 4);
    return int32_t(LoadLE32(n));
}

bool TReader::ReadBoolean() {
    TValueType t = ReadValueType();
    if (t != TValueType::vaTrue && t != TValueType::vaFalse) throw EReadError("Invalid property value");
    return t == TValueType::vaTrue;
}

std::string TReader::ReadString() {
    Expect(TValueType::vaString);
    return ReadName();
}

void TReader::ReadListBegin() { Expect(TValueType::vaList); }

void TReader::ReadListEnd() { Expect(TValueType::vaNull); }

bool TReader::EndOfList() { return NextValue() == TValueType::vaNull; }

void TReader::DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc&, bool) {
    if (FPropFound || Name != FPropName || !ReadData) return;
    FPropFound = true;
    ReadData(this);
}

void TReader::ReadRootComponent(TComponent* Root) {
    char sig[4] = {};
    FStream->ReadBuffer(sig, 4);
    if (std::string(sig, 4) != std::string(Signature, 4)) throw EReadError("Invalid stream format");
    std::string cls = ReadName();
    std::string name = ReadName();
    if (cls != Root->ClassName()) throw EReadError("The stream holds a " + cls + ", not a " + Root->ClassName());
    FRoot = Root;
    if (Root->GetName().empty() && !name.empty()) Root->SetName(name);
    Root->BeginLoading();
    TScopeGuard loaded([Root] { Root->EndLoading(); });
    Root->ReadState(this);
}

void TReader::ReadData(TComponent* Instance) {
    for (;;) {
        std::string prop = ReadName();
        if (prop.empty()) break;
        FPropName = prop;
        FPropFound = false;
        DefinePropertiesOf(Instance, this);
        if (!FPropFound)
            throw EReadError("Error reading " + Instance->GetName() + "." + prop + ": Property " + prop +
                             " does not exist");
    }
    for (;;) {
        uint8_t n[4];
        FStream->ReadBuffer(n, 4);
        if (LoadLE32(n) == 0) break;
        FStream->Seek(-4, TSeekOrigin::soCurrent);
        ReadChild(Instance);
    }
}

void TReader::ReadChild(TComponent* Parent) {
    // Nesting beyond any window's is damage; it must not exhaust the stack.
    if (FDepth >= kMaxDepth) throw EReadError("Stream read error: components nested too deep");
    ++FDepth;
    TScopeGuard depth([this] { --FDepth; });
    std::string cls = ReadName();
    std::string name = ReadName();
    TComponent* child = name.empty() ? nullptr : FRoot->FindComponent(name);
    if (child != nullptr && child->ClassName() != cls)
        throw EReadError("The stream holds " + name + " as a " + cls + ", not a " + child->ClassName());
    if (child == nullptr) {
        auto it = Registry().find(cls);
        if (it == Registry().end()) throw EReadError("Class " + cls + " not found");
        child = it->second(FRoot);
        if (child == nullptr) throw EReadError("Class " + cls + " could not be made");
        if (!name.empty()) child->SetName(name);
        child->BeginLoading();
    }
    auto* control = dynamic_cast<TControl*>(child);
    auto* parent = dynamic_cast<TWinControl*>(Parent);
    if (control != nullptr && parent != nullptr && control->GetParent() != parent) control->SetParent(parent);
    child->ReadState(this);
}

} // namespace tess

namespace tess {

namespace {

// Window coordinates are 16-bit; a stored one beyond that is damage, and a
// damaged size must not make a window of gigabytes.
int Coordinate(int V, bool Size) {
    if (V > 32767 || V < (Size ? 0 : -32768)) throw EReadError("Invalid property value: " + std::to_string(V));
    return V;
}

} // namespace

// The published values of every control, stored when they differ from a new control's.
void TControl::DefinePublishedProperties(TFiler* Filer) {
    DefineInteger(
        Filer, "Left", [this] { return FLeft; }, [this](int V) { SetLeft(Coordinate(V, false)); });
    DefineInteger(
        Filer, "Top", [this] { return FTop; }, [this](int V) { SetTop(Coordinate(V, false)); });
    DefineInteger(
        Filer, "Width", [this] { return FWidth; }, [this](int V) { SetWidth(Coordinate(V, true)); });
    DefineInteger(
        Filer, "Height", [this] { return FHeight; }, [this](int V) { SetHeight(Coordinate(V, true)); });
    DefineString(
        Filer, "Caption", [this] { return FText; }, [this](const std::string& V) { SetText(V); }, !FText.empty());
    DefineBoolean(
        Filer, "Visible", [this] { return FVisible; }, [this](bool V) { SetVisible(V); }, !FVisible);
    DefineBoolean(
        Filer, "Enabled", [this] { return FEnabled; }, [this](bool V) { SetEnabled(V); }, !FEnabled);
    DefineInteger(
        Filer, "Color", [this] { return int32_t(FColor); }, [this](int V) { SetColor(TColor(V)); });
    DefineInteger(
        Filer, "Tag", [this] { return int32_t(Tag); }, [this](int V) { Tag = V; }, Tag != 0);
    DefineInteger(
        Filer, "HelpContext", [this] { return HelpContext; }, [this](int V) { HelpContext = V; }, HelpContext != 0);
    DefineInteger(
        Filer, "DragMode", [this] { return int(DragMode); }, [this](int V) { DragMode = TDragMode(V & 1); },
        DragMode != TDragMode::dmManual);
    DefineInteger(
        Filer, "DragKind", [this] { return int(DragKind); }, [this](int V) { DragKind = TDragKind(V & 1); },
        DragKind != TDragKind::dkDrag);
    DefineInteger(
        Filer, "DragCursor", [this] { return DragCursor; }, [this](int V) { DragCursor = V; }, DragCursor != crDrag);
}

void TWinControl::DefinePublishedProperties(TFiler* Filer) {
    TControl::DefinePublishedProperties(Filer);
    DefineBoolean(
        Filer, "TabStop", [this] { return FTabStop; }, [this](bool V) { SetTabStop(V); }, FTabStop);
    DefineBoolean(
        Filer, "DockSite", [this] { return FDockSite; }, [this](bool V) { SetDockSite(V); }, FDockSite);
    DefineBoolean(
        Filer, "UseDockManager", [this] { return FUseDockManager; }, [this](bool V) { SetUseDockManager(V); },
        FUseDockManager);
}

} // namespace tess
