#pragma once
// A small PDF object model whose objects write themselves in PDF syntax, and the
// routines that lay out a document: header, catalog, page tree, indirect objects,
// cross-reference table and trailer.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tess {

class TStream;

class TRDPDFObject {
public:
    virtual ~TRDPDFObject() = default;
    // Writes the object's text at the stream's position after recording Offset.
    virtual void Write(TStream* Stream) = 0;

    int32_t Number = 0; // 0 until added to a document's object list
    int32_t Offset = 0;
    // When set, a container holding the object does not free it.
    bool HeldElsewhere = false;
};

class TRDPDFRefObject : public TRDPDFObject {
public:
    TRDPDFRefObject(int32_t AObjectNumber, int32_t AGeneration)
        : ObjectNumber(AObjectNumber), Generation(AGeneration) {}
    void Write(TStream* Stream) override;
    int32_t ObjectNumber;
    int32_t Generation;
};

class TRDPDFBooleanObject : public TRDPDFObject {
public:
    explicit TRDPDFBooleanObject(bool AValue) : Value(AValue) {}
    void Write(TStream* Stream) override;
    bool Value;
};

class TRDPDFNumericObject : public TRDPDFObject {
public:
    explicit TRDPDFNumericObject(double AValue) : Value(AValue) {}
    void Write(TStream* Stream) override;
    double Value;
};

class TRDPDFStringObject : public TRDPDFObject {
public:
    explicit TRDPDFStringObject(std::string AValue) : Value(std::move(AValue)) {}
    void Write(TStream* Stream) override;
    std::string Value;
};

class TRDPDFNameObject : public TRDPDFObject {
public:
    explicit TRDPDFNameObject(std::string AValue) : Value(std::move(AValue)) {}
    void Write(TStream* Stream) override;
    std::string Value;
};

// Containers take ownership of what is added to them, except objects marked
// HeldElsewhere.
class TRDPDFArrayObject : public TRDPDFObject {
public:
    TRDPDFArrayObject() = default;
    TRDPDFArrayObject(const TRDPDFArrayObject&) = delete;
    TRDPDFArrayObject& operator=(const TRDPDFArrayObject&) = delete;
    ~TRDPDFArrayObject() override;
    void Write(TStream* Stream) override;

    void Add(TRDPDFObject* Item) { Items.push_back(Item); }
    std::vector<TRDPDFObject*> Items;
};

class TRDPDFDictionaryObject : public TRDPDFObject {
public:
    TRDPDFDictionaryObject() = default;
    TRDPDFDictionaryObject(const TRDPDFDictionaryObject&) = delete;
    TRDPDFDictionaryObject& operator=(const TRDPDFDictionaryObject&) = delete;
    ~TRDPDFDictionaryObject() override;
    void Write(TStream* Stream) override;

    void AddItem(const std::string& Key, TRDPDFObject* Value);
    void InsertItem(int Index, const std::string& Key, TRDPDFObject* Value);
    // Replaces the value of a key (freeing the old one) or adds the entry.
    void SetItem(const std::string& Key, TRDPDFObject* Value);
    TRDPDFObject* GetItem(const std::string& Key) const;
    int Count() const { return static_cast<int>(FItems.size()); }

private:
    std::vector<std::pair<std::string, TRDPDFObject*>> FItems;
};

class TRDPDFStreamObject : public TRDPDFObject {
public:
    TRDPDFStreamObject();
    TRDPDFStreamObject(const void* AData, int Length);
    void Write(TStream* Stream) override;

    std::unique_ptr<TRDPDFDictionaryObject> Dictionary; // holds "Length" from the start
    std::vector<uint8_t> Data;
};

// The document's indirect objects; an object's Number is its 1-based position.
using TRDPDFObjectList = std::vector<std::unique_ptr<TRDPDFObject>>;
using TRDPDFPageList = std::vector<TRDPDFDictionaryObject*>;

void RDPDFWriteHeader(TStream* Stream);
// Takes ownership of Object and numbers it.
void RDPDFAddObject(TRDPDFObjectList& List, TRDPDFObject* Object);
TRDPDFDictionaryObject* RDPDFAddCatalog(TRDPDFObjectList& List);
// The page owns MediaBox; Resources may be nullptr.
TRDPDFDictionaryObject* RDPDFAddPage(TRDPDFObjectList& List, TRDPDFPageList& Pages, TRDPDFDictionaryObject* Resources,
                                     TRDPDFArrayObject* MediaBox, int32_t ContentsNumber);
TRDPDFDictionaryObject* RDPDFAddPages(TRDPDFObjectList& List, TRDPDFPageList& Pages);
// Offsets in the cross-reference count from Base, the document's first byte in
// the stream, so that a document written after other bytes reads as a file.
void RDPDFWriteObjects(TStream* Stream, TRDPDFObjectList& List, int64_t Base = 0);
void RDPDFWriteXRef(TStream* Stream, const TRDPDFObjectList& List, const TRDPDFObject* Info, int64_t Base = 0);

std::string RDPadLeft(const std::string& Text, int Length, char Character);
void RDWriteLineLF(TStream* Stream, const std::string& Text);
void RDWriteText(TStream* Stream, const std::string& Text);
void RDWriteLineCRLF(TStream* Stream, const std::string& Text);

} // namespace tess
