#pragma once
// Driving a window's screens as a person would: find a shown widget by its objectName, type into
// a field, press a button. Shared with the demo's end-to-end test.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "support/wait.h"
#include "kit/inputs.h"

namespace drive {

// The shown widget of that name, once there is one (within 2 s), else nullptr.
template<class T = QWidget>
T* find(QWidget* window, const QString& name)
{
    T* found = nullptr;
    test::waitUntil(
        [&] {
            for (T* w : window->findChildren<T*>(name))
                if (w->isVisible())
                    found = w;
            return found != nullptr;
        },
        2000);
    return found;
}

// Replaces the field's text by typing, key by key.
inline void type(QWidget* window, const QString& name, const QString& text)
{
    auto* f = find<kit::VeField>(window, name);
    ASSERT_NE(f, nullptr) << name.toStdString();
    f->lineEdit()->clear();
    QTest::keyClicks(f->lineEdit(), text);
}

inline void press(QWidget* window, const QString& name)
{
    auto* b = find<QAbstractButton>(window, name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace drive
