// Undo copies of the vector objects: the view's own list of RDV streams, or
// entries of the processing component's list, and the processing component's
// saved states of the objects.
#include "imaging/proc/rododuzproc.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/sys/loadmeter.h"
#include "platform/sys/stream.h"

namespace tess {

void TRododUzVect::SaveObjUndoBeforeChange() {
    FUndoSaved = FObjAutoUndo;
    FObjUndoAdded = false;
    FObjUndoEvicted.clear();
    FSharedUndoMark = 0;
    if (!FObjAutoUndo) return;
    if (ObjUndoMode == rdumSeparated) {
        SaveObjUndo();
        return;
    }
    TRododUzProc* proc = GetProc();
    const uint64_t before = proc->GetUndoPushes();
    // A full list evicts its oldest entry; kept aside in case the copy goes unused.
    proc->SaveUndoKeepingEvicted(rduObject);
    if (proc->GetUndoPushes() != before) FSharedUndoMark = proc->GetUndoPushes();
}

void TRododUzVect::SaveObjUndo() {
    FObjUndoAdded = false;
    FObjUndoEvicted.clear();
    if (ObjUndoLimit <= 0) return;
    auto copy = std::make_unique<TMemoryStream>();
    SaveToStreamRDV(copy.get());
    // Entries pushed out are kept aside until the copy proves used.
    while (!FObjUndo.empty() && GetObjUndoCount() >= ObjUndoLimit) {
        FObjUndoEvicted.push_back(std::move(FObjUndo.front()));
        FObjUndo.erase(FObjUndo.begin());
    }
    FObjUndo.push_back(std::move(copy));
    FObjUndoAdded = true;
    if (OnSaveUndo) OnSaveUndo(this, rduObject);
}

void TRododUzVect::DiscardLastObjUndo() {
    if (!FObjUndo.empty()) FObjUndo.pop_back();
}

void TRododUzVect::ClearObjUndo() {
    FObjUndo.clear();
    FObjUndoEvicted.clear();
    FObjUndoAdded = false;
}

// Drops the copy made at the press when nothing changed since. Only the copy
// that press made goes: when no copy was added (a limit of 0, a failed save)
// the older entries stay, and those a full list pushed out come back, in
// either undo mode.
void TRododUzVect::DropUnusedObjUndo() {
    if (FChangedSincePress) KeepObjUndoCopy();
    if (!FUndoSaved || !FObjAutoUndo || FChangedSincePress) return;
    FUndoSaved = false;
    if (ObjUndoMode == rdumSeparated) {
        if (!FObjUndoAdded) return;
        FObjUndo.pop_back();
        FObjUndoAdded = false;
        for (auto it = FObjUndoEvicted.rbegin(); it != FObjUndoEvicted.rend(); ++it)
            FObjUndo.insert(FObjUndo.begin(), std::move(*it));
        FObjUndoEvicted.clear();
        return;
    }
    // Ours only while nothing was pushed or removed after it; what it pushed out comes back.
    GetProc()->TakeBackUndo(FSharedUndoMark);
    FSharedUndoMark = 0;
}

// The copy is in use: entries a full shared list kept aside for it are freed
// rather than held (they may be whole images) until the list's next change.
void TRododUzVect::KeepObjUndoCopy() {
    if (FSharedUndoMark == 0) return;
    GetProc()->KeepUndoPush(FSharedUndoMark);
    FSharedUndoMark = 0;
}

bool TRododUzVect::SaveState(TRDUndoSource Source, TStream* Stream) {
    switch (Source) {
    case rduObject: SaveToStreamRDV(Stream); return true;
    case rduObjectsAndLayers: SaveToStreamAll(Stream, -1); return true;
    default: return TRododUzView::SaveState(Source, Stream);
    }
}

// An entry is the view's own state, not a file: restored whole, whatever a
// file's data rules would say of it.
bool TRododUzVect::LoadState(TRDUndoSource Source, TStream* Stream) {
    TRDLoadTrusted own;
    switch (Source) {
    case rduObject: return LoadFromStreamRDV(Stream);
    case rduObjectsAndLayers: return LoadFromStreamAll(Stream, false);
    default: return TRododUzView::LoadState(Source, Stream);
    }
}

} // namespace tess
