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

// Each reader has a try of its own, so a refusal by one still lets the next run on the same value.
// Only RecordError is caught: any other exception leaves the fuzz target and ends the process,
// which libFuzzer reports as a crash. The records read are dropped, as only the way each call ends
// matters here.
template<class T>
void readAs(const QJsonValue& v)
{
    try {
        (void)api::models::one<T>(v);
    } catch (const api::models::RecordError& e) {
        (void)e.what();
    }
    // The value is not sorted by shape first: an object comes here and an array goes to one() as
    // well, so refusals are exercised along with reads.
    try {
        (void)api::models::many<T>(v);
    } catch (const api::models::RecordError&) {}
    try {
        (void)api::models::paged<T>(v);
    } catch (const api::models::RecordError&) {}
}

// The comma fold calls readAs for one type after another, left to right. A record that refuses the
// value does not stop those after it, because readAs swallows the RecordError.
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
    // Empty input and broken JSON stop here. Without this, the null document would turn into an
    // empty object below, and every such input would repeat the run of {}.
    if (error.error != QJsonParseError::NoError)
        return 0;
    // A parsed document is an array or an object, so [1] becomes an array value and {"a":1} an
    // object value; a bare 1 has already failed to parse.
    const QJsonValue v = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    // A record type is exercised only if it is named in this list.
    readAll<api::models::PurchaseCard, api::models::PurchaseLine, api::models::PurchaseAttachment,
            api::models::PurchaseDetail, api::models::PurchaseEvent, api::models::QuotationCard,
            api::models::QuotationFile, api::models::QuotationDetail, api::models::UserBrief, api::models::StoredFile,
            api::models::ProjectRef, api::models::StepRef, api::models::Meeting, api::models::MeetingComment,
            api::models::ReplyRef, api::models::ChatMessage, api::models::ChatRoom, api::models::MessagePage,
            api::models::Notice, api::models::PagedNotice, api::models::NotificationSettings,
            api::models::FinanceProject, api::models::FinanceRow, api::models::Payment, api::models::FinanceDetail,
            api::models::FinanceStatusCounts, api::models::FinanceSummary, api::models::ExpenseReceipt,
            api::models::Expense, api::models::PersonTotal, api::models::ExpenseSummary, api::models::Me,
            api::models::Organisation, api::models::Membership, api::models::JoinRequest, api::models::QuotationRef,
            api::models::Project, api::models::TaskCounts, api::models::PurchaseCounts, api::models::ListFigures,
            api::models::BothLists, api::models::ProjectOverview, api::models::StepAttachment, api::models::PlanStep,
            api::models::StepTemplate, api::models::PlanEvent, api::models::MaterialLine, api::models::FoundTask,
            api::models::FoundProject, api::models::FoundPerson, api::models::FoundPurchase,
            api::models::FoundQuotation, api::models::FoundMeeting, api::models::SearchResults,
            api::models::StatsProject, api::models::StatsRow, api::models::PersonStats, api::models::PeopleStats,
            api::models::OverviewTasks, api::models::OverviewPerson, api::models::OverviewProject,
            api::models::OverviewPurchases, api::models::OverviewQuotations, api::models::OrgOverview,
            api::models::TaskCard, api::models::TaskPerson, api::models::TaskAttachment, api::models::ChecklistItem,
            api::models::TaskDetail, api::models::TaskEvent, api::models::TaskReminder, api::models::Comment,
            api::models::TaskBucket, api::models::MyWorkSummary, api::models::MyWork, api::models::Badges>(v);
    return 0;
}
