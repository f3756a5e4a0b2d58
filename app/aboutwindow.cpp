#include "app/aboutwindow.h"

namespace tess {

TForm4* Form4 = nullptr;

TForm4::TForm4(TComponent* AOwner) : TForm(AOwner) {}

void TForm4::ExitBtnClick(TObject*) { Close(); }

} // namespace tess
