#pragma once
// The organisation's client quotations by segment (open, approved, rejected): cards on the
// phone, a table on wide windows, and at full width the table beside the chosen quotation.
// The owner adds new ones.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/models/buying.h"

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class LoadedBase;
class Opener;
class SegBase;
class SplitView;
} // namespace kit
namespace scaffold {
class Screen;
} // namespace scaffold

namespace screens::quotations {

class QuotationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit QuotationsScreen(QWidget* parent = nullptr);
    ~QuotationsScreen() override;

    enum class Form { narrow, wide, full };
    Form form() const { return _form; }
    // The quotation the full-width pane shows; none elsewhere.
    const std::optional<QString>& shown() const { return _open; }
    kit::LoadedBase* loaded() const { return _loaded; }
    kit::SplitView* split() const { return _split; }

private:
    void rebuild();
    void buildScreen(Form form, bool owner);
    void showDetail();
    QWidget* cards(const QList<api::models::QuotationCard>& list);
    QWidget* table(const QList<api::models::QuotationCard>& list);
    QWidget* empty() const;
    QCoro::Task<> add();

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QPointer<scaffold::Screen> _screen;
    Form _form = Form::narrow;
    bool _owner = false;
    QString _segment = QStringLiteral("open");
    std::optional<QString> _open;
    std::optional<QString> _shownDetail;
    bool _detailBuilt = false;
    kit::LoadedBase* _loaded = nullptr;
    kit::SegBase* _seg = nullptr;
    kit::Opener* _opener = nullptr;
    kit::SplitView* _split = nullptr;
};

} // namespace screens::quotations
