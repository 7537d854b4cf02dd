// Entry point of the application library, called by the engine once the QApplication exists.
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

extern "C" __attribute__((visibility("default"))) void* velmo_app_start(int argc, const char* const* argv)
{
    (void)argc;
    (void)argv; // the application reads no arguments
    auto* root = new QWidget;
    root->setObjectName("velmoRoot");
    auto* layout = new QVBoxLayout(root);
    auto* label = new QLabel("Velmo");
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return root;
}
