#include "app/processingwindow.h"

#include "app/batchrun.h"

namespace tess {

TForm2* Form2 = nullptr;

TForm2::TForm2(TComponent* AOwner) : TForm(AOwner) {}

void TForm2::AbortBtnClick(TObject*) {
    if (Run) Run->AbortBtnClick();
    Close();
}

void TForm2::AbortBtnMouseEnter(TObject*) {}
void TForm2::AbortBtnMouseLeave(TObject*) {}

} // namespace tess
