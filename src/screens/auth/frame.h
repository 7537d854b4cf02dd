#pragma once
// What the screens before the shell share: the frame they are drawn in, the keeping of a
// form's last server error, and the cleaning of a typed one-time code.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/api.h"
#include "kit/base.h"
#include "kit/toast.h"

namespace kit {
class Col;
}
class QScrollArea;
namespace kit::foundation {
class VText;
}

namespace screens::auth {

// On a wide window one card at most 440 wide, centred on the page, with the title row (a back
// button when the page can be popped, then the title) above the children; on a narrow one a
// top bar with the title (none without a title) over a centred column at most 440 wide. The
// children stay the same widgets when the window crosses the breakpoint. Esc goes back as the
// back button does.
class AuthFrame : public QWidget {
    Q_OBJECT
public:
    AuthFrame(std::optional<QString> title, QList<QWidget*> children, QWidget* parent = nullptr);

    bool isWideLayout() const { return _wide; }
    // Lays the texts out ahead for a page of `size`, while this frame is still hidden (its
    // scroll area learns its size only once shown), so that the showing finds them done.
    void layOutAhead(QSize size);
    // The back button is offered (the router can pop this page).
    bool offersBack() const { return _canPop; }

    static constexpr int kMaxWidth = 440;
    static constexpr int kGap = 24;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void goBack();
    void arrange();
    void place();
    int cardWidth(int viewWidth) const;
    QWidget* titleRow(bool wide);

    std::optional<QString> _title;
    bool _wide = false;
    bool _canPop = false;
    QWidget* _bar = nullptr; // narrow, with a title
    QScrollArea* _scroll = nullptr;
    QWidget* _page = nullptr;      // inside the scroll area
    QWidget* _card = nullptr;      // the card (wide) or the plain column holder (narrow)
    QWidget* _cardTitle = nullptr; // wide, with a title
    kit::Col* _body = nullptr;
};

// A form that keeps the last ApiError of its actions: the field messages stand under the
// fields until the next action starts.
class AuthForm : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    const std::optional<core::ApiError>& lastError() const { return _error; }

protected:
    // Puts the current error's messages under the fields (none when there is no error).
    virtual void showError() = 0;
    std::optional<QString> fieldError(const QString& key) const;
    // Clears the error, runs the action; an ApiError is kept and shown under the fields, and
    // passed on (for its toast) unless it carries only field messages.
    QCoro::Task<> _guard(kit::Action action);

private:
    std::optional<core::ApiError> _error;
};

// A text on the kit's type scale that follows theme changes; `muted` draws it in the muted
// colour, else in ink.
kit::foundation::VText* themedText(const QString& text, kit::TsArgs args, bool muted = false,
                                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);

// A typed or pasted one-time code without any white space (spaces, tabs, no-break spaces).
QString withoutSpaces(const QString& text);

} // namespace screens::auth
