#include "configurator/windows/UVelmoreFirmWare.h"

#include "common/windows/MessageBox.h"
#include "configurator/ProjectSession.h"
#include "configurator/windows/UBench.h"

#include <exception>

// "Update a Bench": builds the configuration image as Update Via Serial does, then shows the bench
// window of the current project. A bench still running is shown again as it is.
void TFVelmoreFirmWare::BenchClick() {
    if (!ProcessSession().ProjectValid()) {
        ShowMessage("Project not valid");
        return;
    }
    if (Bench && Bench->Running()) {
        Bench->show();
        Bench->raise();
        Bench->activateWindow();
        return;
    }
    try {
        ProcessSession().BuildAndWriteImage();
    } catch (const std::exception& e) {
        ShowMessage(e.what());
        return;
    }
    Bench = std::make_unique<TFBench>(ProcessSession().Project());
    if (BenchMade)
        BenchMade(*Bench);
    Bench->show();
    Bench->raise();
    Bench->activateWindow();
}
