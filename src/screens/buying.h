#pragma once
// The Buying tab, one purchase request with its steps, the ask-to-buy form, and a project's
// lists of things to buy.
#include <QCoro/QCoroTask>
#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/models/buying.h"
#include "api/models/money.h"
#include "api/models/projects.h"
#include "core/api.h"
#include "screens/buying/rules.h"
#include "kit/loaded.h"
#include "scaffold/detail_frame.h"

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class ActionButton;
class Col;
class Holder;
class IconView;
class ListCard;
class Pill;
class VeField;
class ListDetail;
class LoadedBase;
class Opener;
class TextController;
} // namespace kit
namespace kit::foundation {
class Pressable;
class VText;
} // namespace kit::foundation
namespace kit::foundation::unsent {
class Draft;
}
namespace scaffold {
class Screen;
class BarButton;
class FootBar;
} // namespace scaffold

namespace kit {
class Holder;
}

namespace screens::buying {

class PurchasesScreen : public QWidget {
    Q_OBJECT
public:
    explicit PurchasesScreen(QWidget* parent = nullptr);
    ~PurchasesScreen() override;

    kit::LoadedBase* loaded() const { return _loaded; }
    // The request in the detail pane; none below full width or with an empty table.
    std::optional<QString> openId() const;

private:
    void rebuild();
    void buildScreen(int form, bool owner);
    QWidget* phoneList(const QList<api::models::PurchaseCard>& all);
    QWidget* table(const QList<api::models::PurchaseCard>& shown);
    void setFilters(const QList<api::models::PurchaseCard>& all, const QString& kind, const QString& where);
    void showDetail(const std::optional<QString>& id);
    bool open(const QString& path);

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QPointer<scaffold::Screen> _screen;
    int _form = -1; // 0 phone, 1 wide, 2 full
    bool _owner = false;
    QString _ceo;
    QString _query;
    QString _tableKey;
    std::optional<QString> _subtitle;
    QList<api::models::PurchaseCard> _all;
    kit::LoadedBase* _loaded = nullptr;
    QWidget* _whoseSwitch = nullptr;
    kit::Holder* _filters = nullptr;
    QString _filterKey;
    QPointer<kit::Opener> _opener;
    QPointer<kit::ListDetail> _detailPane;
    bool _detailShown = false;
    // After an action moved the open request: the follow seen last, and the list as it stood
    // then, which still shows the request where it was until it comes again.
    int _follows = 0;
    std::optional<QString> _heldList;
};

class PurchaseScreen : public scaffold::DetailScreen<api::models::PurchaseDetail> {
    Q_OBJECT
public:
    // id: the purchase request
    explicit PurchaseScreen(QString id, QWidget* parent = nullptr);
    ~PurchaseScreen() override;

    const QString& id() const { return _id; }

    // The steps, also run by the footer and the "More" sheet.
    QCoro::Task<> menu(api::models::PurchaseDetail p);
    QCoro::Task<> cancel(api::models::PurchaseDetail p);
    QCoro::Task<> addBill(api::models::PurchaseDetail p);

private:
    void rebuild() override;
    void fill(kit::Col* body, const api::models::PurchaseDetail& p) override;
    void openMore() override;
    void retry() override;
    QWidget* heading(const api::models::PurchaseDetail& p);
    QWidget* statusCard(const api::models::PurchaseDetail& p);
    QWidget* items(const api::models::PurchaseDetail& p);
    QWidget* facts(const api::models::PurchaseDetail& p);
    QWidget* moneyCard(const api::models::PurchaseDetail& p);
    QWidget* bills(const api::models::PurchaseDetail& p);
    QWidget* history();
    QWidget* footer(const api::models::PurchaseDetail& p);
    QCoro::Task<> openFile(api::models::StoredFile file);
    QCoro::Task<> reason(api::models::PurchaseDetail p, QString step);
    QCoro::Task<> orderOrReceive(api::models::PurchaseDetail p, bool order);

    QString _id;
    QString _footKey;
    QPointer<kit::Holder> _sections;
    // What the footer was made from: it is made again when one of these changes.
    struct FootShown {
        QString rule;
        QString cost;
        QString ceo;
        QString requester;
        bool operator==(const FootShown&) const = default;
    };
    std::optional<FootShown> _footShown;
    std::optional<api::models::PurchaseDetail> _purchase;
    QString _me;
    bool _owner = false;
    QString _ceo;
    std::optional<QList<api::models::PurchaseEvent>> _events;
    std::optional<api::models::Project> _project;
    std::optional<api::models::FinanceDetail> _finance;
};

class AskToBuyScreen : public QWidget {
    Q_OBJECT
public:
    struct Args {
        std::optional<QString> project = std::nullopt; // the project
        QSet<QString> lines = {};                      // the material lines to fill in
        std::optional<QString> edit = std::nullopt;    // the purchase request being changed
    };
    explicit AskToBuyScreen(Args args, QWidget* parent = nullptr);
    ~AskToBuyScreen() override;

    const std::optional<QString>& project() const { return _project; }
    const QSet<QString>& lines() const { return _lines; }
    const std::optional<QString>& edit() const { return _edit; }

    // One item of the form; the controllers belong to the screen.
    struct Item {
        kit::TextController* name = nullptr;
        kit::TextController* howMany = nullptr;
        kit::TextController* amount = nullptr;
        std::optional<QString> lineId;
    };
    const QList<Item>& items() const { return _items; }
    QString kind() const { return _purchaseKind; }
    std::optional<QString> chosenProject() const { return _chosen; }
    std::optional<QDate> neededBy() const { return _neededBy; }
    QString neededWhen() const { return _neededWhen; }
    const QList<core::UploadFile>& files() const { return _files; }
    // The request made by an earlier send of this form, kept so a retry changes it.
    std::optional<QString> createdId() const { return _createdId; }

    // What the controls run.
    void setKind(const QString& kind);
    void addItem();
    void removeItem(int index);
    void addFile(const core::UploadFile& file);
    void removeFile(int index);
    QCoro::Task<> pickFromList();
    QCoro::Task<> pickProject();
    QCoro::Task<> tapWhen(QString key);
    QCoro::Task<> send();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void fillOnce(const std::optional<api::models::PurchaseDetail>& request,
                  const QList<api::models::MaterialLine>& lines);
    Item makeItem(const QString& name, const QString& howMany, const QString& amount, std::optional<QString> lineId);
    Item fromLine(const api::models::MaterialLine& line);
    void dropItem(int index);
    QList<api::models::MaterialLine> pickable() const;
    void layoutForm();
    void refreshParts();
    QWidget* forSection();
    QWidget* itemsSection();
    QWidget* whenSection();
    QWidget* noteSection();
    QWidget* filesSection();
    QWidget* moreSection();
    // What the person uses changes in place: the sections' parts follow the state.
    void syncFor();
    void syncItems();
    void syncWhen();
    void syncMore();
    QWidget* itemRow(const Item& item, bool first);
    QWidget* footBar();
    buying::RequestInput currentInput() const;
    QCoro::Task<> addFileNow();
    // The choices whose loss the discard question is about, as one text.
    QString choicesKey() const;

    std::optional<QString> _project;
    QSet<QString> _lines;
    std::optional<QString> _edit;

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QString _purchaseKind = QStringLiteral("project");
    std::optional<QString> _chosen;
    bool _chosenRead = false;
    QList<Item> _items;
    kit::TextController* _vendor = nullptr;
    kit::TextController* _note = nullptr;
    kit::TextController* _link = nullptr;
    std::optional<QDate> _neededBy;
    QString _neededWhen;
    bool _moreOpen = false;
    QList<core::UploadFile> _files;
    bool _filled = false;
    std::optional<core::ApiError> _error;
    QString _startChoices;

    // What the last build read.
    bool _owner = false;
    QString _ceo;
    QList<api::models::Project> _active;
    QList<api::models::MaterialLine> _materials;
    std::optional<api::models::PurchaseDetail> _request;
    QDate _friday;

    // After a send that created the request but did not finish.
    std::optional<QString> _createdId;
    QString _sentSignature;
    bool _sending = false;
    kit::foundation::unsent::Draft* _draft = nullptr;

    QPointer<scaffold::Screen> _screen;
    int _form = -1;
    kit::Holder* _forSlot = nullptr;
    kit::Holder* _itemsSlot = nullptr;
    kit::Holder* _whenSlot = nullptr;
    kit::Holder* _noteSlot = nullptr;
    kit::Holder* _filesSlot = nullptr;
    kit::Holder* _moreSlot = nullptr;
    kit::Holder* _footSlot = nullptr;
    // The foot bar's parts that follow the items.
    struct Foot {
        QPointer<scaffold::FootBar> bar;
        kit::foundation::VText* count = nullptr;
        kit::foundation::VText* total = nullptr;
        kit::ActionButton* send = nullptr;
    };
    Foot _foot;
    QWidget* _noteField = nullptr;
    QWidget* _vendorField = nullptr;
    QWidget* _linkField = nullptr;
    QString _itemsKey;
    int _itemsMade = 0; // counts the times the items are laid out anew (items taken away)
    // The parts that follow the state in place.
    struct ItemRow {
        QWidget* row = nullptr;
        kit::VeField* name = nullptr;
        kit::foundation::Pressable* remove = nullptr;
    };
    struct Parts {
        QHash<QString, QPointer<kit::foundation::Pressable>> tiles;
        QPointer<QWidget> projectCard;
        QPointer<kit::Holder> projectTexts;
        QString projectShown;
        QPointer<kit::ListCard> itemsCard;
        QHash<const kit::TextController*, ItemRow> rows;
        QPointer<QWidget> addRow;
        QPointer<kit::Holder> pick;
        QHash<QString, QPointer<kit::Pill>> when;
        QPointer<kit::foundation::Pressable> moreHead;
        QPointer<kit::IconView> moreChevron;
        QPointer<QWidget> moreBox;
        QPointer<kit::VeField> vendor;
        QPointer<kit::VeField> link;
    };
    Parts _parts;
};

// A project's lists of things to buy, by kind of item.
class ProjectListsScreen : public QWidget {
    Q_OBJECT
public:
    // id: the project
    explicit ProjectListsScreen(QString id, QWidget* parent = nullptr);

    const QString& id() const { return _id; }

private:
    QString _id;
};

} // namespace screens::buying
