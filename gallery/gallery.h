#pragma once
// The kit gallery: each page file registers a builder; the program renders every page in both
// themes at a wide and a phone size, for a person to look at.
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace gallery {

struct Page {
    QString name;                    // file-name friendly: "buttons", "inputs"
    std::function<QWidget*()> build; // a fresh widget tree, built under the current theme
};

std::vector<Page>& pages();

struct Register {
    Register(QString name, std::function<QWidget*()> build) { pages().push_back({std::move(name), std::move(build)}); }
};

} // namespace gallery

// At namespace scope in a page file: GALLERY_PAGE(buttons) { return new QWidget; }
#define GALLERY_PAGE(id)                                                                                               \
    static QWidget* galleryBuild_##id();                                                                               \
    static const gallery::Register galleryRegister_##id(#id, galleryBuild_##id);                                       \
    static QWidget* galleryBuild_##id()
