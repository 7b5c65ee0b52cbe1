// Opening a user with 10,000 messages in the message center: the per-user list filled through
// its handlers (one row per message with the body's short text, then the list's end), and the
// unread list filled from 10,000 index entries with their read states; beside filling a bare
// QTreeWidget with the same rows, texts and images in the same run. Goal: no more than 2 times
// the bare list. Counter: rows per second.
#include "DirectoryImages.h"
#include "KAV2Settings.h"
#include "ListView.h"
#include "MessageCenterForm.h"
#include "OffscreenApplication.h"
#include "kavioInbox.h"
#include "kavioMessageBody.h"

#include <QApplication>
#include <QCheckBox>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The settings the windows read; a bench never writes them back.
void ensureSettings() {
    if (!Settings) {
        Settings = std::make_unique<TKAV2Settings>();
        Settings->WriteOnFree = false;
    }
}

struct Message {
    std::string Body, Date, ID;
    bool Sent;
};

// Rich bodies as the composer writes them, a plain one now and then, every third one sent.
std::vector<Message> messages(int count) {
    std::vector<Message> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string text = "Message number " + std::to_string(i) +
                                 "\r\nwith a second line of text that runs "
                                 "on past the seventy-five characters of a row";
        std::string body =
            i % 10 == 9
                ? text
                : TkavioMessageBody::Assemble(text, "<html><body><p>" + text + "</p></body></html>", false);
        char id[32];
        std::snprintf(id, sizeof id, "%020d", i);
        out.push_back({std::move(body), "Mon Dec 14 19:20:06 2026", id, i % 3 == 0});
    }
    return out;
}

std::vector<TkavioMessageItem> entries(int count) {
    std::vector<TkavioMessageItem> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        TkavioMessageItem item;
        char id[32];
        std::snprintf(id, sizeof id, "%020d", i);
        item.ID = id;
        item.UserName = "user" + std::to_string(i % 50);
        item.Location = "Somewhere";
        item.OriginalDate = "Mon Dec 14 19:20:06 2026";
        item.ReadState = static_cast<uint8_t>(1 + i % 5);
        item.Resolved = true;
        out.push_back(std::move(item));
    }
    return out;
}

// The window with a user selected (the per-user view) and Show Sent ticked.
std::unique_ptr<TfrmMessageCenter> userView() {
    auto form = std::make_unique<TfrmMessageCenter>();
    form->show();
    QApplication::processEvents();
    form->chkShowSentMessages->setChecked(true);
    QTreeWidgetItem* user =
        form->lvUsers->AddItem({"bob"}, TfrmMessageCenter::UserImageUser, QString("a0a0a0a0a0a0a0a0a0a0"));
    form->lvUsers->setCurrentItem(user, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return form;
}

void BM_MessageCenterUserMessages(benchmark::State& state) {
    ensureSettings();
    const std::vector<Message> rows = messages(static_cast<int>(state.range(0)));
    std::unique_ptr<TfrmMessageCenter> form = userView();
    for (auto _ : state) {
        form->lvMsg->clear();
        for (const Message& m : rows)
            form->AddMessageRow(m.Body, m.Date, m.ID, m.Sent);
        form->MessageListDone();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_MessageCenterUnreadMessages(benchmark::State& state) {
    ensureSettings();
    const std::vector<TkavioMessageItem> rows = entries(static_cast<int>(state.range(0)));
    TfrmMessageCenter form;
    form.show();
    QApplication::processEvents();
    for (auto _ : state) {
        form.ReloadUsers();
        for (const TkavioMessageItem& item : rows)
            form.AddUnread(item);
        form.MessageListDone();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The same rows (two texts beside the date, an image, the message id) into a bare list.
void BM_BareTreeWidgetMessages(benchmark::State& state) {
    ensureSettings();
    const std::vector<Message> rows = messages(static_cast<int>(state.range(0)));
    const QIcon images[] = {DirectoryImages::Icon(QColor(60, 120, 200), "R"),
                            DirectoryImages::Icon(QColor(40, 160, 60), "S")};
    QTreeWidget list;
    list.setColumnCount(3);
    list.setRootIsDecorated(false);
    list.setUniformRowHeights(true);
    list.show();
    for (auto _ : state) {
        list.clear();
        for (const Message& m : rows) {
            auto* item = new QTreeWidgetItem(
                {QString(), QString::fromStdString(m.Body.substr(0, 75)), QString::fromStdString(m.Date)});
            item->setIcon(0, images[m.Sent ? 1 : 0]);
            item->setData(0, Qt::UserRole, QString::fromStdString(m.ID));
            list.addTopLevelItem(item);
        }
        list.setCurrentItem(list.topLevelItem(0));
        QApplication::processEvents();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_MessageCenterUserMessages)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessageCenterUnreadMessages)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTreeWidgetMessages)->Arg(10000)->Unit(benchmark::kMillisecond);

KAVIO_OFFSCREEN_BENCH_MAIN()
