// Reading the group tree file (grupy.xml).
#include "FuzzInput.h"

#include "merge/GroupTreeModel.h"
#include "merge/XMLToTreeView.h"

#include <QGuiApplication>

// Starts one Qt application for the whole process, then reads every input as a file into a fresh
// tree model.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // Qt picks its platform plugin when the application is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TGroupTreeModel model;
    TXMLToTreeView().XMLToTree(&model, fuzz::one(data, size));
    return 0;
}
