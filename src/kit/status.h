#pragma once
// Status lamps: one vocabulary of nine lamp words ("todo", "working", "waiting", "hold",
// "late", "done", "rejected", "cancelled", "off") for tasks, plan steps and purchases, the
// mappings from the server's status words, and the widgets that draw them.
//
//   const Lamp lamp = status::taskLampOf(t.status, {.late = t.isOverdue, .forMe = mine});
//   row->addWidget(new StatusLamp({.word = lamp.word, .size = 28}));
//   row->addWidget(new StatusChip({.lamp = lamp, .large = true}));
//   row->addWidget(new KindChip(KindChip::generalWork));
//   col->addWidget(new LampBar({.total = 8, .done = 3, .working = 1, .waiting = 2, .height = 6}));
//
// Colours come from VeColors::lamp at paint time; a word the theme does not know is drawn in
// the colours of "todo".
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace kit {

// A status as shown to the user: a lamp word and its label.
struct Lamp {
    QString word = {};
    QString label = {};
    foundation::Icon icon() const; // status::lampIcon(word)
    bool operator==(const Lamp&) const = default;
};

namespace status {

// The icon of a lamp word; the empty circle for "todo" and for any word outside the nine.
foundation::Icon lampIcon(const QString& word);

struct TaskLampFlags {
    bool late = false;  // counts only while the task is not yet sent ("todo", "in_progress")
    bool forMe = false; // the signed-in user is the one who checks it
};
// The lamp of a task by its status word; the first matching rule wins.
Lamp taskLampOf(const QString& status, TaskLampFlags flags = {});

// The lamp of a purchase request by its status word; an unknown word reads "Cancelled".
Lamp purchaseLampOf(const QString& status);

struct StepLampFlags {
    bool checked = false; // the step is a check step
};
// The lamp of a plan step by its state and whether work on it has started.
Lamp stepLampOf(const QString& state, bool workStarted, StepLampFlags flags = {});

// One piece of a LampBar: its horizontal extent and the colour it takes.
struct BarSegment {
    enum Role { done, working, waiting, rest };
    Role role = rest;
    qreal x = 0;
    qreal width = 0;
    bool operator==(const BarSegment&) const = default;
};
// The pieces of a bar `width` wide: done, working, waiting and the rest, only those above 0,
// proportional to their counts with 2 px between neighbours. Empty when total <= 0 (the bar is
// then one plain track).
QList<BarSegment> lampBarSegments(int total, int done, int working, int waiting, qreal width);

} // namespace status

// A coloured status light: a circle, or a square with corners of 0.22 x size.
class StatusLamp : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString word = {};
        qreal size = 28;
        bool square = false;
    };
    explicit StatusLamp(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return _f; }
    void setWord(const QString& word);

    // "todo" and "off" are drawn as a 2-px ring; every other word as a filled light.
    static bool isRing(const QString& word);
    // The icon inside the light: the approval stamp in a square ring and in a square "waiting"
    // light, nothing in a round ring, else the word's own icon.
    static foundation::Icon iconFor(const QString& word, bool square);
    // The icon's size relative to the light's: 0.5 in a ring, 0.55 in a filled light.
    static qreal iconScale(const QString& word);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields _f;
};

// A lamp's label as text in the lamp's text colour: weight 600, line height 20/14 of the size,
// one line.
class StatusWord : public foundation::VText {
    Q_OBJECT
public:
    struct Fields {
        Lamp lamp = {};
        qreal size = 14;
    };
    explicit StatusWord(Fields fields, QWidget* parent = nullptr);

private:
    void restyle();
    Fields _f;
};

// A chip in the lamp's background colour with its icon and label in the lamp's text colour;
// as wide as its content, the label cut with an ellipsis when space is short.
class StatusChip : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        Lamp lamp = {};
        bool large = false;
    };
    explicit StatusChip(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return _f; }
    // Metrics of the two sizes.
    struct Metrics {
        int height, side, icon, gap, label;
    };
    static Metrics metrics(bool large);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The label as drawn at the current width.
    QString shownLabel() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields _f;
};

// A neutral chip naming a kind: surface fill, a 1-px strongLine border, icon and label in ink2.
class KindChip : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString label = {};
        foundation::Icon icon = foundation::Icon::none;
    };
    explicit KindChip(Fields fields, QWidget* parent = nullptr);

    // The five chips the screens show.
    static const Fields generalWork; // a task without a plan step
    static const Fields projectWork; // a task of a plan step
    static const Fields general;     // a purchase of kind "general"
    static const Fields company;     // kind "company"
    static const Fields project;     // any other kind

    const Fields& fields() const { return _f; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields _f;
    // The label as the last paint elided it, and the room it had.
    QString _shown;
    qreal _shownRoom = -1;
};

// One rounded bar split by state: done, working and waiting in their lamps' dot colours, the
// rest in track.
class LampBar : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        int total = 0;
        int done = 0;
        int working = 0;
        int waiting = 0;
        qreal height = 8;
    };
    explicit LampBar(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return _f; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields _f;
};

} // namespace kit
