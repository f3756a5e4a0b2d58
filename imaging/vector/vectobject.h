#pragma once
// The record of one vector object and its kinds. A record is a value: its text,
// font, points, memo formats, name and shadow are owned members, so a copy is
// deep. Two members copy differently on purpose: the caller's user data is not
// copied (a copy starts with none), and an extension object is cloned.

#include "imaging/core/defs.h"
#include "imaging/vector/memoformat.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/rect.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace tess {

enum TRDVectKind : uint8_t {
    vokNone,
    vokLine,
    vokBox,
    vokEllipse,
    vokArc,
    vokBitmap,
    vokText,
    vokRuler,
    vokPolyline,
    vokAngle,
    vokMemo,
    vokLabelLine,
    vokExtension,
};
constexpr uint8_t kVectKindCount = 13;

// The shape at an end of a line or label line; a stored value above 2 draws nothing.
enum TRDVectLineEnd : uint8_t { vleNone, vleArrow, vleInwardArrow };

// How a text lies in its box, and a memo paragraph's alignment.
enum TRDVectAlign : uint8_t { vaLeft, vaRight, vaCenter, vaJustify };

// The frame of a label line's label box: none (the box filled only), a
// rectangle, a rounded rectangle or an ellipse.
enum TRDVectLabelShape : uint8_t { vlsNone, vlsRectangle, vlsRoundRect, vlsEllipse };

// What a ruler shows: a graduation, or its length at the start, the middle or the end.
enum TRDVectRulerType : uint8_t { vrtGraduated, vrtTextAtStart, vrtTextCentred, vrtTextAtEnd };

// How the text of text kinds is smoothed; each maps to a font quality.
enum TRDVectFontQuality : uint8_t {
    vfqAntialiased,
    vfqClearType,
    vfqClearTypeNatural,
    vfqDefault,
    vfqDraft,
    vfqNonAntialiased,
    vfqProof,
};

// Object flags.
constexpr uint8_t rdvfSelectable = 1, rdvfMovable = 2, rdvfSizeable = 4, rdvfVisible = 8;

// Marks an unset coordinate, and starts minimum and maximum searches.
constexpr int32_t kVectUnset = -1000000;
constexpr int32_t kVectFar = 1000000;

static_assert(sizeof(LOGFONT) == 60, "fonts are stored as 60-byte records");

struct TRDVSoftShadow {
    uint8_t Enabled = 0;
    double Radius = 3.0;
    int32_t ShadowX = 0, ShadowY = 0;
    int32_t Intensity = 100;
    TRGB Color; // black
};

struct TRDDoublePoint {
    double X = 0, Y = 0;
};

class TBitmap;
class TRododUzVect;
enum class TMouseButton;
using TShiftState = uint32_t;
class TStream;
class TRDVectExtension;

// Owns an extension object; copying clones it.
class TRDVectExtensionSlot {
public:
    TRDVectExtensionSlot() = default;
    TRDVectExtensionSlot(const TRDVectExtensionSlot& Other);
    TRDVectExtensionSlot& operator=(const TRDVectExtensionSlot& Other);
    TRDVectExtensionSlot(TRDVectExtensionSlot&&) noexcept;
    TRDVectExtensionSlot& operator=(TRDVectExtensionSlot&&) noexcept;
    ~TRDVectExtensionSlot();
    TRDVectExtension* Get() const { return FObject.get(); }
    void Reset(std::unique_ptr<TRDVectExtension> Object);

private:
    std::unique_ptr<TRDVectExtension> FObject;
};

// The caller's data block. With a length of 0 it is the caller's pointer,
// kept as given; with a length above 0 the object keeps its own copy of that
// many bytes, freed with it. A copy of the slot starts empty.
class TRDUserDataSlot {
public:
    TRDUserDataSlot() = default;
    TRDUserDataSlot(const TRDUserDataSlot&) {}
    TRDUserDataSlot& operator=(const TRDUserDataSlot&) {
        *this = TRDUserDataSlot();
        return *this;
    }
    TRDUserDataSlot(TRDUserDataSlot&&) noexcept = default;
    TRDUserDataSlot& operator=(TRDUserDataSlot&&) noexcept = default;

    void* Data() const { return FOwned.empty() ? FData : const_cast<uint8_t*>(FOwned.data()); }
    int32_t Length() const { return static_cast<int32_t>(FOwned.size()); }
    // The caller's block; an owned copy is dropped.
    void SetData(void* Data) {
        FOwned.clear();
        FData = Data;
    }
    // Above 0: the block's first Length bytes become the object's own copy
    // (zeros past a block of its own that is shorter, or without a block).
    void SetLength(int32_t Length);
    // Bytes read from a stream, owned.
    void Adopt(std::vector<uint8_t> Bytes) {
        FOwned = std::move(Bytes);
        FData = nullptr;
    }
    const std::vector<uint8_t>& Owned() const { return FOwned; }

private:
    void* FData = nullptr;
    std::vector<uint8_t> FOwned;
};

struct TRDVectObject {
    int32_t X1 = 0, Y1 = 0, X2 = 63, Y2 = 63;
    TRDVectKind Kind = vokNone;
    int32_t Transparency = 255;
    TRDUserDataSlot UserData;
    uint8_t AspectRatio = 0;
    TRDVectLineEnd StartShape = vleNone, EndShape = vleNone;
    int32_t ShapeWidth = 10, ShapeLength = 20;
    TColor LabelBrushColor = 0xFFFFFF;
    uint8_t LabelBrushStyle = 0;
    uint8_t LabelPosition = 1;
    TRDVectLabelShape LabelShape = vlsRectangle;
    TRect LabelRect{0, 0, 0, 0};
    TColor PenColor = 0;
    uint8_t PenStyle = 0;
    int32_t PenWidth = 1;
    TColor BrushColor = 0xFFFFFF;
    uint8_t BrushStyle = 1;
    uint8_t Highlight = 0;
    double ArcStart = 0, ArcEnd = 6.283185307179586;
    int32_t BitmapIndex = -1;
    uint8_t BitmapBorder = 0;
    std::string Text;
    std::optional<LOGFONT> LogFont;
    TRDVectFontQuality FontQuality = vfqAntialiased;
    TRDVectAlign TextAlign = vaLeft;
    uint8_t AutoSize = 0;
    uint8_t MemoFixedFormat = 1;
    std::vector<TRDDoublePoint> CurvePoints;
    int32_t CurveAngle = -10;
    uint8_t Editable = 1;
    std::optional<std::vector<int32_t>> MemoCharFormats;
    std::vector<TRDMemoFormat> MemoFormats;
    int32_t MemoLineSpacing = 0;
    TColor MemoBorderColor = 0xFFFFFF;
    uint8_t MemoBorderStyle = 0;
    int32_t MemoCharHeight = 0;
    uint8_t MemoHasBitmap = 0;
    std::array<double, 4> MemoMargins{};
    uint8_t MemoFillStyle = 0;
    std::string Name;
    std::array<uint8_t, 4> Reserved{};
    uint8_t Flags = rdvfSelectable | rdvfMovable | rdvfSizeable | rdvfVisible;
    uint8_t RulerUnit = 0;
    TRDVectRulerType RulerType = vrtTextCentred;
    std::vector<TPoint> PolyPoints;
    TRect PolyFrame{0, 0, 0, 0};
    uint8_t PolyClosed = 0;
    std::vector<TPoint> PolyViewPoints; // refilled at each drawing
    std::array<TPoint, 3> AnglePoints{TPoint{kVectUnset, kVectUnset}, TPoint{kVectUnset, kVectUnset},
                                      TPoint{kVectUnset, kVectUnset}};
    TRect DragStartRect{};
    TRect DrawnRect{};
    int32_t DrawnMargin = 0;
    TRDVSoftShadow SoftShadow;
    TRDVectExtensionSlot Extension;

    int32_t UserDataLength() const { return UserData.Length(); }
    int32_t PolyPointCount() const { return static_cast<int32_t>(PolyPoints.size()); }
    int32_t CurvePointCount() const { return static_cast<int32_t>(CurvePoints.size()); }
};

// Kinds whose two corners are end points and stay as given.
constexpr bool RDVectKindKeepsCorners(uint8_t Kind) {
    return Kind == vokLine || Kind == vokRuler || Kind == vokPolyline || Kind == vokLabelLine;
}
// X1 <= X2 and Y1 <= Y2, for every kind but those that keep their corners.
void RDNormalizeVectBox(TRDVectObject& Object);

// An extension object: what a vokExtension delegates its drawing, storing
// and pointer handling to. Its class is registered by name from outside
// (RDRegisterVectExtension); a stream naming a class that is not registered
// fails, for the object's own data has no length to skip. A new object has no
// owner view, handle -1 and Tag 0; the view sets its owner (then Attach runs)
// and its handle. The view owns the object through its record.
class TRDVectExtension {
public:
    virtual ~TRDVectExtension() = default;
    TRododUzVect* GetOwner() const { return FOwner; }
    void SetOwner(TRododUzVect* Owner) { FOwner = Owner; }
    int GetHandle() const { return FHandle; }
    // The record that holds it; null without an owner or a handle.
    TRDVectObject* GetRecord() const;
    int Tag = 0;

    // Once the owner view is set, before a load.
    virtual void Attach() {}
    virtual void SetHandle(int hobj) { FHandle = hobj; }
    // Its own data, after the class name in a stream; the load reads exactly
    // what the save wrote and returns false on data it cannot use.
    virtual void SaveToStream(TStream* Stream) { (void)Stream; }
    virtual bool LoadFromStream(TStream* Stream) { return Stream != nullptr; }
    // A new object with the same state (no owner, handle -1).
    virtual std::unique_ptr<TRDVectExtension> Clone() const = 0;
    // Pointer and keys over the object, in the view's client coordinates.
    virtual void MouseDown(TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
    virtual void MouseUp(TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
    virtual void MouseMove(TShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void KeyDown(WORD /*Key*/, TShiftState /*Shift*/) {}
    // Draws into Target (32-bit, B, G, R, X) inside Box, the object's corners
    // there, at the zoom factors; with AlphaPass it draws its coverage in grey
    // (255 opaque) instead of its colours.
    virtual void Draw(TBitmap* Target, const TRect& Box, double ZoomX, double ZoomY, bool AlphaPass) = 0;

private:
    TRododUzVect* FOwner = nullptr; // not owned
    int FHandle = -1;
};

using TRDVectExtensionFactory = std::function<std::unique_ptr<TRDVectExtension>()>;

// The unit-wide registry of extension classes, made by the vector unit's
// start hook and emptied by its end hook. Registering a name again replaces
// its class; the search by name takes the first entry of that name.
void RDRegisterVectExtensionClass(const std::string& Name, std::type_index Class, TRDVectExtensionFactory Create);
template <class T>
void RDRegisterVectExtension(const std::string& Name) {
    RDRegisterVectExtensionClass(Name, typeid(T), [] { return std::make_unique<T>(); });
}
void RDUnregisterVectExtension(const std::string& Name);
// A new object of the class registered as Name; null when none is.
std::unique_ptr<TRDVectExtension> RDCreateVectExtension(const std::string& Name);
// The name the object's class is registered under; "" when it is not.
std::string RDVectExtensionName(const TRDVectExtension& Object);
// Empties the registry (the unit's end hook).
void RDClearVectExtensions();

} // namespace tess
