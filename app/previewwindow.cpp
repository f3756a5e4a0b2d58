#include "app/previewwindow.h"

namespace tess {

TForm5* Form5 = nullptr;

TForm5::TForm5(TComponent* AOwner) : TForm(AOwner) {}

void TForm5::FormCreate(TObject*) {}
void TForm5::FormActivate(TObject*) {}

} // namespace tess
