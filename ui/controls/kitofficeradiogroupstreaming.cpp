// The radio group in a stream: its items and selection, not its buttons.
#include "platform/classlib/streaming.h"
#include "platform/sys/lists.h"
#include "platform/sys/scopeguard.h"
#include "ui/controls/kitofficeradiogroup.h"

namespace tess {

void TCustomKitOfficeRadioGroup::ReadState(TReader* Reader) {
    {
        FReading = true;
        TScopeGuard cleared([this] { FReading = false; });
        TKitGroupBox::ReadState(Reader);
    }
    UpdateButtons();
}

void TCustomKitOfficeRadioGroup::GetChildren(const TGetChildProc&, TComponent*) {}

void TCustomKitOfficeRadioGroup::DefinePublishedProperties(TFiler* Filer) {
    TKitGroupBox::DefinePublishedProperties(Filer);
    // The index comes before the items it selects, as stored windows have it:
    // the reading flag keeps it until the buttons exist.
    DefineInteger(
        Filer, "ItemIndex", [this] { return FItemIndex; }, [this](int V) { SetItemIndex(V); }, FItemIndex != -1);
    Filer->DefineProperty(
        "Items",
        [this](TReader* R) {
            TStringList items;
            R->ReadListBegin();
            while (!R->EndOfList()) items.Add(R->ReadString());
            R->ReadListEnd();
            FItems->Assign(&items);
        },
        [this](TWriter* W) {
            W->WriteListBegin();
            for (int i = 0; i < FItems->GetCount(); ++i) W->WriteString(FItems->Get(i));
            W->WriteListEnd();
        },
        FItems->GetCount() > 0);
    DefineInteger(
        Filer, "Columns", [this] { return FColumns; }, [this](int V) { SetColumns(V); }, FColumns != 1);
}

} // namespace tess
