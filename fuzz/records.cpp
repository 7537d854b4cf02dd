// Every record reader of the models on the same bytes: one object, a list and a page of each
// record. A reply of the wrong shape must end as a RecordError and never otherwise.
#include "fuzz.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include "api/models/buying.h"
#include "api/models/common.h"
#include "api/models/conversation.h"
#include "api/models/money.h"
#include "api/models/people.h"
#include "api/models/projects.h"
#include "api/models/search.h"
#include "api/models/tasks.h"
#include "api/models/replies.h"

namespace {

template<class T>
void readAs(const QJsonValue& v)
{
    try {
        (void)models::one<T>(v);
    } catch (const models::RecordError& e) {
        (void)e.what();
    }
    try {
        (void)models::many<T>(v);
    } catch (const models::RecordError&) {}
    try {
        (void)models::paged<T>(v);
    } catch (const models::RecordError&) {}
}

template<class... T>
void readAll(const QJsonValue& v)
{
    (readAs<T>(v), ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytes(data, size), &error);
    if (error.error != QJsonParseError::NoError)
        return 0;
    const QJsonValue v = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    readAll<models::PurchaseCard, models::PurchaseLine, models::PurchaseAttachment, models::PurchaseDetail,
            models::PurchaseEvent, models::QuotationCard, models::QuotationFile, models::QuotationDetail,
            models::UserBrief, models::StoredFile, models::ProjectRef, models::StepRef, models::Meeting,
            models::MeetingComment, models::ReplyRef, models::ChatMessage, models::ChatRoom, models::MessagePage,
            models::Notice, models::PagedNotice, models::NotificationSettings, models::FinanceProject,
            models::FinanceRow, models::Payment, models::FinanceDetail, models::FinanceStatusCounts,
            models::FinanceSummary, models::ExpenseReceipt, models::Expense, models::PersonTotal,
            models::ExpenseSummary, models::Me, models::Organisation, models::Membership, models::JoinRequest,
            models::QuotationRef, models::Project, models::TaskCounts, models::PurchaseCounts, models::ListFigures,
            models::BothLists, models::ProjectOverview, models::StepAttachment, models::PlanStep, models::StepTemplate,
            models::PlanEvent, models::MaterialLine, models::FoundTask, models::FoundProject, models::FoundPerson,
            models::FoundPurchase, models::FoundQuotation, models::FoundMeeting, models::SearchResults,
            models::StatsProject, models::StatsRow, models::PersonStats, models::PeopleStats, models::OverviewTasks,
            models::OverviewPerson, models::OverviewProject, models::OverviewPurchases, models::OverviewQuotations,
            models::OrgOverview, models::TaskCard, models::TaskPerson, models::TaskAttachment, models::ChecklistItem,
            models::TaskDetail, models::TaskEvent, models::TaskReminder, models::Comment, models::TaskBucket,
            models::MyWorkSummary, models::MyWork, models::Badges>(v);
    return 0;
}
