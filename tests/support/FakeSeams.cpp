/*
 * Serves each picker request from the queue of its own kind and logs it in the shared `calls`,
 * which the two query methods later split by kind. The log entry goes in before an answer is
 * taken, so a request counts even when it ends as cancelled. Nothing here suspends, so the
 * returned task is already finished.
 */
#include "support/FakeSeams.h"

namespace welmora::test {
namespace {

// An exhausted queue and a queued nullopt look the same to the caller: with nullopt then "a"
// queued, three calls give nullopt, "a", nullopt.
template <class T>
std::optional<T> take(std::deque<std::optional<T>>& answers)
{
    if (answers.empty()) {
        return std::nullopt;
    }
    std::optional<T> answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

}  // namespace

QCoro::Task<std::optional<QString>> FakeFileDialogs::openFile(QWidget*, QString title,
                                                              QString filters)
{
    calls.append(Call{Kind::openFile, std::move(title), std::move(filters)});
    co_return take(fileAnswers);
}

QCoro::Task<std::optional<QStringList>> FakeFileDialogs::openFiles(QWidget*, QString title,
                                                                   QString filters)
{
    calls.append(Call{Kind::openFiles, std::move(title), std::move(filters)});
    co_return take(filesAnswers);
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::pickFolder(QWidget*, QString title,
                                                                QString acceptLabel)
{
    calls.append(Call{Kind::pickFolder, std::move(title), std::move(acceptLabel)});
    co_return take(folderAnswers);
}

QStringList FakeFileDialogs::filtersAsked() const
{
    QStringList found;
    for (const Call& call : calls) {
        // Single and multiple file requests share one list, in call order.
        if (call.kind != Kind::pickFolder) {
            found << call.detail;
        }
    }
    return found;
}

QStringList FakeFileDialogs::acceptLabelsAsked() const
{
    QStringList found;
    for (const Call& call : calls) {
        if (call.kind == Kind::pickFolder) {
            found << call.detail;
        }
    }
    return found;
}

}  // namespace welmora::test
