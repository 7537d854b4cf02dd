#pragma once
// The one button of the application in its six kinds, the button that runs a server action,
// a link text, tinted icon tiles and the busy spinner.
#include "kit/foundation/icons.h"
#include "kit/foundation/pressable.h"
#include "kit/toast.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace kit {

enum class Btn { primary, grey, outline, text, danger, dangerFill };

struct VeButtonFields {
    QString label = {};
    std::function<void()> onPressed = {}; // absent: disabled
    Btn kind = Btn::primary;
    foundation::Icon icon = foundation::Icon::none; // before the label
    bool busy = false;                              // a spinner in place of the icon; disabled
    std::optional<qreal> height = {};               // absent: 44 on a wide window, else 52 or 48
};

// Fills the width its parent gives it; its height is fixed by the kind and the window.
class VeButton : public foundation::Pressable {
    Q_OBJECT
public:
    explicit VeButton(VeButtonFields fields = {}, QWidget* parent = nullptr);

    const VeButtonFields& fields() const { return _f; }
    void setFields(VeButtonFields fields);
    QString label() const { return _f.label; }
    void setLabel(const QString& label);
    void setOnPressed(std::function<void()> onPressed);
    Btn kind() const { return _f.kind; }
    void setKind(Btn kind);
    void setIcon(foundation::Icon icon);
    bool isBusy() const { return _f.busy; }
    void setBusy(bool busy);
    void setHeight(std::optional<qreal> height);

    // The look of a disabled button: no onPressed, or busy.
    bool looksDisabled() const;
    // What the button draws now: its height, the label's pixel size and weight, and colours.
    int buttonHeight() const;
    qreal labelSize() const;
    int labelWeight() const;
    QColor fillColour() const;    // transparent for the text kind
    QColor contentColour() const; // text, icon and spinner
    QColor outlineColour() const; // invalid: none
    // The label as drawn at the current width (with its ellipsis when cut).
    QString shownLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr qreal kRadius = 10;
    static constexpr qreal kOutline = 1.5;

protected:
    void paintEvent(QPaintEvent* event) override;
    QPainterPath shape() const override;

private:
    void applyFields();
    void applyHeight();
    QFont labelFont() const;
    int leadWidth() const;

    VeButtonFields _f;
    bool _wide = false;
    QVariantAnimation* _spin = nullptr;
    // The label's width, for _labelMeasured in _fontMeasured; negative until measured.
    mutable qreal _labelWidth = -1;
    mutable QString _labelMeasured;
    mutable QFont _fontMeasured;
};

struct ActionButtonFields {
    QString label = {};
    kit::Action onPressed = {}; // absent: disabled
    QString done = {};          // toasted after success; empty: none
    Btn kind = Btn::primary;
    foundation::Icon icon = foundation::Icon::none;
    std::optional<qreal> height = {};
};

// A VeButton that runs its action through kit::attempt and shows itself busy meanwhile.
// Taps while busy do nothing; busy clears however the action ends.
class ActionButton : public VeButton {
    Q_OBJECT
public:
    explicit ActionButton(ActionButtonFields fields = {}, QWidget* parent = nullptr);
    // New parameters from a rebuilt screen; the busy state stays.
    void setFields(ActionButtonFields fields);

private:
    void start();
    QCoro::Task<> run(kit::Action action, QString done);

    ActionButtonFields _af;
};

struct LinkTextFields {
    QString text = {};
    std::function<void()> onTap = {};
};

// A link-coloured text (14/21 w600) with 4 px all round.
class LinkText : public foundation::Pressable {
    Q_OBJECT
public:
    explicit LinkText(LinkTextFields fields = {}, QWidget* parent = nullptr);
    QString text() const { return _f.text; }
    void setText(const QString& text);
    void setOnTap(std::function<void()> onTap);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LinkTextFields _f;
    mutable QSize _hint; // for _f.text in _hintFamilies
    mutable QStringList _hintFamilies;
};

struct IconTileFields {
    foundation::Icon icon = foundation::Icon::none;
    QString tone = QStringLiteral("grey"); // "grey" or a tone word
    qreal size = 40;
};

// A tinted square (a circle from 40 on) with an icon at 0.52 of its side.
class IconTile : public QWidget {
    Q_OBJECT
public:
    explicit IconTile(IconTileFields fields = {}, QWidget* parent = nullptr);
    qreal radius() const;
    qreal iconSize() const { return _f.size * 0.52; }
    QColor background() const;
    QColor foreground() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconTileFields _f;
};

// An indeterminate circular spinner in `rect` at rotation `phase` (0..1).
void paintSpinner(QPainter& p, const QRectF& rect, const QColor& colour, qreal stroke, qreal phase);

struct SpinnerFields {
    qreal size = 24;
    qreal stroke = 2.5;
    QColor color = {}; // invalid: primary
};

// A spinner on its own; it turns while shown and animations are on.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(SpinnerFields fields = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SpinnerFields _f;
    QVariantAnimation* _spin;
};

} // namespace kit
