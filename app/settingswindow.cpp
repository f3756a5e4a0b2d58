#include "app/settingswindow.h"

namespace tess {

TForm3* Form3 = nullptr;

TForm3::TForm3(TComponent* AOwner) : TForm(AOwner) {}

void TForm3::FormCreate(TObject*) {}
void TForm3::FormActivate(TObject*) {}
void TForm3::FormClose(TObject*, TCloseAction&) {}
void TForm3::okBtnClick(TObject*) { Close(); }
void TForm3::CancelBtnClick(TObject*) { Close(); }
void TForm3::verBtnClick(TObject*) { Close(); }

} // namespace tess
