/*
 * Declares the widget for one quotation, whose id is set at construction. Data flows one way:
 * rebuild() reads through _ref into _shown and _tasks, and the section methods make widgets from
 * them. The private coroutines carry out the user's steps by writing to the server and leave these
 * fields alone; new data comes back through rebuild().
 */
#pragma once
// One client quotation through its life: preparing, sent, the client's answer, reopening and
// starting a project from it. Its steps follow what the server allows.
#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/models/buying.h"
#include "api/models/tasks.h"
#include "screens/quotations/rules.h"
#include "kit/loaded.h"

namespace platform::state {
class ConsumerRef;
}
namespace scaffold {
class BarButton;
} // namespace scaffold
namespace kit {
class Col;
class LoadedBase;
} // namespace kit

namespace kit {
class Holder;
}

namespace screens::quotations {

class QuotationScreen : public QWidget {
    Q_OBJECT
public:
    // id: the quotation
    explicit QuotationScreen(QString id, QWidget* parent = nullptr);
    ~QuotationScreen() override;

    const QString& id() const { return _id; }
    kit::Loaded<api::models::QuotationDetail>* loaded() const { return _loaded; }

private:
    void rebuild();
    void fill(kit::Col* body, const api::models::QuotationDetail& q);
    QWidget* header(const api::models::QuotationDetail& q);
    QWidget* pdfSection(const api::models::QuotationDetail& q);
    QWidget* taskSection(const api::models::QuotationDetail& q);
    void setFooter(const api::models::QuotationDetail* q);
    QWidget* footerBar(const quotations::Footer& f, const api::models::QuotationDetail& q);
    void push(const QString& path);

    QCoro::Task<> edit(api::models::QuotationDetail q);
    QCoro::Task<> remove();
    QCoro::Task<> upload();
    QCoro::Task<> rework();
    QCoro::Task<> reject();

    QString _id;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::Loaded<api::models::QuotationDetail>* _loaded = nullptr;
    scaffold::BarButton* _edit = nullptr;
    scaffold::BarButton* _delete = nullptr;
    kit::Holder* _foot = nullptr;
    // A QPointer because the holder belongs to the body inside Loaded and can be deleted together
    // with it.
    QPointer<kit::Holder> _sections;
    // The last quotation read, kept through reloads and errors; empty before the first.
    std::optional<api::models::QuotationDetail> _shown;
    // What the footer shows now, compared in setFooter() to decide whether the bar must be made
    // again.
    std::optional<quotations::Footer> _footShown;
    QList<api::models::TaskCard> _tasks;
    bool _tasksLoaded = false;
};

} // namespace screens::quotations
