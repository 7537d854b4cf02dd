#pragma once
// Small pieces about projects and plans that several screens share: whether a project runs on
// tasks alone, the line that counts a plan's steps and the tag of a project's kind.
//
//   if (!project_widgets::tasksOnly(p))
//       col->addWidget(new StepsLine({.done = p.stepsDone, .total = p.stepsTotal,
//                                     .working = p.stepsWorking, .waiting = p.stepsWaiting}));
//   head->addWidget(new ProjectKindTag({.project = p}));
#include "api/models/projects.h"
#include "kit/foundation/text.h"

#include <QString>
#include <QWidget>

namespace pieces {

namespace project_widgets {

// An internal project with fewer than two steps: it has no plan, only tasks.
bool tasksOnly(const api::models::Project& project);

} // namespace project_widgets

// "3 of 8 steps done · 1 working · 2 waiting for check": 14/20 in ink2, the first piece in
// weight 600 and ink.
class StepsLine : public kit::foundation::VText {
    Q_OBJECT
public:
    struct Fields {
        qint64 done = 0;
        qint64 total = 0;
        qint64 working = 0;
        qint64 waiting = 0;
    };
    explicit StepsLine(Fields fields, QWidget* parent = nullptr);

    // The whole text, and the length of its bold head ("<done> of <total>").
    static QString textOf(const Fields& f);
    static int headLength(const Fields& f);

private:
    void restyle();
    Fields _f;
};

// "INTERNAL" in ink2 on chip, or "CLIENT" in the blue tone: 11/16 weight 700, spaced 0.3,
// 7 px at the sides and 2 above and below, corners of 6.
class ProjectKindTag : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        api::models::Project project = {};
    };
    explicit ProjectKindTag(Fields fields, QWidget* parent = nullptr);

    bool internal() const { return _internal; }
    QString label() const;
    QColor background() const;
    QColor foreground() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::foundation::TextStyle style() const;
    bool _internal = false;
    mutable QSize _hint;
    mutable QStringList _hintFamilies;
};

} // namespace pieces
