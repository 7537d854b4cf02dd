#pragma once
// The buttons of the frame's bars (the round icon button, the plus button and the screen's "new"
// button) and the small layout helpers that the scaffold and the frame share.
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

#include "kit/foundation/icons.h"
#include "kit/foundation/pressable.h"

class QHBoxLayout;
class QPainter;
class QVBoxLayout;

namespace scaffold {

// Small helpers of the scaffold and the frame.
// A box layout on `owner` without margins or spacing.
QVBoxLayout* bareColumn(QWidget* owner);
// A row layout on `owner` without margins, its items `spacing` apart.
QHBoxLayout* bareRow(QWidget* owner, int spacing = 0);
// Paints on `w` after `w` has painted itself (for small widgets that only draw a mark).
void onPaint(QWidget* w, std::function<void(QPainter&, QWidget*)> paint);

// A round icon button of a bar: 40 across, the icon at 24 (or `iconSize`).
class BarButton : public kit::foundation::Pressable {
    Q_OBJECT
public:
    struct Fields {
        kit::foundation::Icon icon = kit::foundation::Icon::none;
        QString tooltip = {}; // also its spoken name
        std::function<void()> onTap = {};
        qreal iconSize = 24;
        QColor colour = {}; // invalid: ink
    };
    explicit BarButton(Fields fields, QWidget* parent = nullptr);
    const Fields& fields() const { return _f; }
    QSize sizeHint() const override { return {40, 40}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    QPainterPath shape() const override;
    void paintContent(QPainter& p) override;

private:
    Fields _f;
};

struct NewButtonFields {
    std::function<void()> onPressed = {};
    QString label = {}; // after the plus sign
};

// A filled button with a plus before its label (16, weight 600), both in the button text
// colour on the button fill: the phone's NewButton and the wide top bar's TopButton.
class PlusButton : public kit::foundation::Pressable {
    Q_OBJECT
public:
    struct Look {
        qreal height = 44;
        qreal radius = 10;
        qreal icon = 20;
        qreal left = 14;  // before the icon
        qreal right = 18; // after the label
    };
    PlusButton(QString label, std::function<void()> onTap, Look look, QWidget* parent = nullptr);
    QString label() const { return _label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintBackground(QPainter& p) override;
    void paintContent(QPainter& p) override;

private:
    QString _label;
    std::function<void()> _onTap;
    Look _look;
};

// The screen's "new ..." button. On the phone a floating button at the bottom right (56 high,
// corners of 16); on a wide page the frame's top bar shows it as a TopButton and this widget
// stays hidden.
class NewButton : public PlusButton {
    Q_OBJECT
public:
    explicit NewButton(NewButtonFields fields, QWidget* parent = nullptr);
    const NewButtonFields& fields() const { return _f; }

private:
    NewButtonFields _f;
};

} // namespace scaffold
