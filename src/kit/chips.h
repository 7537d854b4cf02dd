#pragma once
// Small marks and messages: chips, wrapping chip rows, dots, reference numbers, muted lines,
// empty-list notes, tinted message boxes and framed notes. Every text is plain text.
#include "kit/foundation/icons.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace kit::foundation {
class VText;
}

namespace kit {

struct VeChipFields {
    QString text = {};
    QString tone = {}; // "red", "amber", "green", "blue"; anything else is neutral
    foundation::Icon icon = foundation::Icon::none;
};

// A tinted chip 24 high, as wide as its content; cut with an ellipsis when narrower.
class VeChip : public QWidget {
    Q_OBJECT
public:
    explicit VeChip(VeChipFields fields = {}, QWidget* parent = nullptr);
    QString text() const { return _f.text; }
    QColor background() const;
    QColor foreground() const;
    // Where the text starts, and the text as drawn at the current width.
    qreal textLeft() const;
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;
    VeChipFields _f;
};

struct ChipRowFields {
    QList<QWidget*> chips = {}; // absent ones are dropped
};

// Chips in a wrapping row, 8 apart across and between lines, centred on each line's height.
class ChipRow : public QWidget {
    Q_OBJECT
public:
    explicit ChipRow(ChipRowFields fields = {}, QWidget* parent = nullptr);
};

struct DotFields {
    QColor color = {};
    qreal size = 10;
};

class Dot : public QWidget {
    Q_OBJECT
public:
    explicit Dot(DotFields fields = {}, QWidget* parent = nullptr);
    QColor color() const { return _f.color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DotFields _f;
};

struct MonoFields {
    QString text = {};
    qreal size = 13;
};

// A text in a fixed-width face (reference numbers), w500 in muted.
class Mono : public QWidget {
    Q_OBJECT
public:
    explicit Mono(MonoFields fields = {}, QWidget* parent = nullptr);
    foundation::VText* textView() const { return _text; }
    static QStringList families();

private:
    void restyle();
    MonoFields _f;
    foundation::VText* _text;
};

struct MutedFields {
    QString text = {};
};

// A small grey line (13/18 in muted).
class Muted : public QWidget {
    Q_OBJECT
public:
    explicit Muted(MutedFields fields = {}, QWidget* parent = nullptr);
    foundation::VText* textView() const { return _text; }

private:
    foundation::VText* _text;
};

struct EmptyNoteFields {
    QString text = {};
    foundation::Icon icon = foundation::Icon::none;
};

// The centred note of an empty list or pane.
class EmptyNote : public QWidget {
    Q_OBJECT
public:
    explicit EmptyNote(EmptyNoteFields fields = {}, QWidget* parent = nullptr);
    foundation::VText* textView() const { return _text; }
    QWidget* iconView() const { return _icon; }

private:
    void restyle();
    foundation::VText* _text;
    QWidget* _icon = nullptr;
};

struct InfoBoxFields {
    foundation::Icon icon = foundation::Icon::info;
    QString text = {};
    QString sub = {};  // a second line; empty: none
    QString tone = {}; // the screens use "red", "amber", "blue" and "grey"
};

// A tinted message box: an icon beside a bold line and an optional second line.
class InfoBox : public QWidget {
    Q_OBJECT
public:
    explicit InfoBox(InfoBoxFields fields = {}, QWidget* parent = nullptr);
    foundation::VText* textView() const { return _text; }
    foundation::VText* subView() const { return _sub; } // nullptr without a sub
    QWidget* iconView() const { return _icon; }
    QColor background() const;
    QColor foreground() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    InfoBoxFields _f;
    QWidget* _icon;
    foundation::VText* _text;
    foundation::VText* _sub = nullptr;
};

struct NoteBoxFields {
    QString text = {};
};

// A framed block of plain text across the full width.
class NoteBox : public QWidget {
    Q_OBJECT
public:
    explicit NoteBox(NoteBoxFields fields = {}, QWidget* parent = nullptr);
    foundation::VText* textView() const { return _text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    foundation::VText* _text;
};

} // namespace kit
