#pragma once
// A place in a screen whose content is built again whenever what it shows changes: the new
// content goes in, the old one is deleted once the event that replaced it is over (it may be
// the row whose tap caused the change).
#include <QList>
#include <QPointer>
#include <QWidget>

class QLayout;

namespace kit {

class Holder : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        int gap = 0;             // between the children
        bool hidesEmpty = false; // hidden while it holds nothing, shown again when it does
        bool stacks = false;     // the children at their own heights, as in a Col; else the
                                 // content fills the holder
    };
    explicit Holder(QWidget* parent = nullptr);
    explicit Holder(Fields fields, QWidget* parent = nullptr);

    // The content, replaced as a whole; none leaves the holder empty.
    void set(QWidget* content);
    // Children in a column `gap` apart. A child handed in again is kept as it is (a text field
    // keeps its text, cursor and focus); the others go.
    void set(QList<QWidget*> children);
    // The first child, or none.
    QWidget* content() const;

private:
    QLayout* _column;
    QList<QPointer<QWidget>> _children;
    bool _hidesEmpty;
};

} // namespace kit
