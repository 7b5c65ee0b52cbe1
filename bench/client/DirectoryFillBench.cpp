// A server's directory delivered into the directory window's users list through its own
// handlers (clear, one entry per row, loaded), beside filling a bare QTreeWidget with the same
// rows, texts and images in the same run. Goal: no more than 2 times the bare list, and the same
// cost per row for 1,000 and 10,000 rows (no per-row search of the whole list).
// Counter: rows per second.
#include "DirectoryForm.h"
#include "DirectoryImages.h"
#include "KAV2Settings.h"
#include "OffscreenApplication.h"

#include <QApplication>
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

struct Row {
    std::string Name, Location, Comment, UID;
    int Type;
};

// Rows as a server sends them: sorted by name, every user type, a room now and then.
std::vector<Row> directoryRows(int count) {
    static const int types[] = {0, 1, 2, 3, 6, 7, 8, 9, 10};
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "user%06d", i);
        char uid[32];
        std::snprintf(uid, sizeof uid, "%020d", i);
        rows.push_back({name, "Somewhere " + std::to_string(i % 97), "Hello from row " + std::to_string(i),
                        uid, i % 50 == 49 ? 4 : types[i % 9]});
    }
    return rows;
}

void BM_DirectoryFill(benchmark::State& state) {
    ensureSettings();
    const std::vector<Row> rows = directoryRows(static_cast<int>(state.range(0)));
    TfrmDirectory form;
    form.show();
    for (auto _ : state) {
        form.ClearUserList();
        for (const Row& r : rows)
            form.AddEntry(r.Name, r.Location, r.Comment, r.UID, r.Type, r.Type == 4);
        form.DirectoryLoaded();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_BareTreeWidgetFill(benchmark::State& state) {
    const std::vector<Row> rows = directoryRows(static_cast<int>(state.range(0)));
    const std::vector<QIcon> images = DirectoryImages::UserImages();
    QTreeWidget list;
    list.setColumnCount(3);
    list.setRootIsDecorated(false);
    list.setUniformRowHeights(true);
    list.show();
    for (auto _ : state) {
        list.clear();
        for (const Row& r : rows) {
            auto* item =
                new QTreeWidgetItem({QString::fromStdString(r.Name), QString::fromStdString(r.Location),
                                     QString::fromStdString(r.Comment)});
            item->setIcon(0, images[static_cast<size_t>(r.Type)]);
            item->setData(0, Qt::UserRole, QString::fromStdString(r.UID));
            list.addTopLevelItem(item);
        }
        QApplication::processEvents();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_DirectoryFill)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTreeWidgetFill)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

KAVIO_OFFSCREEN_BENCH_MAIN()
