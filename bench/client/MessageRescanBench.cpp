// Incoming quick messages and the GUI thread: the service steps that the main window's idle hook
// runs, timed as the GUI thread spends them (the engine's step, which takes the messages in, and
// the connection manager's message scan, which brings them into the index). 20,000 messages
// arrive, 100 before each step, from the default world's users; then, with the 20,000 waiting,
// steps that bring one message each; then the first steps of a start with the 20,000 waiting.
// Beside them, in the same run, the reference: a step that brings one message to an account where
// none waits. Also timed on its own: the user list's reload that each scan begins with. The client
// folders lie on a tmpfs of the bench's own, so that the disk's waits (the engine syncs each
// message's file) do not hide the scan. Goal: no step above 250 ms. Counters: the worst step, and
// the cost of a message in the flood's first and last 1,000.
#include "BenchHome.h"
#include "BenchMain.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "OwnDisks.h"
#include "dwyco.h"
#include "dwyco_script.h"
#include "kavioInbox.h"
#include "kavioUserMan.h"
#include "kavioVideoWindows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Waiting = 20000;
constexpr int MessagesPerStep = 100;
constexpr int Stretch = 1000; // the first and the last messages of the flood, costed on their own
constexpr int SingleSteps = 200;
constexpr int UserReloads = 20;
constexpr double GoalStepMs = 250;

const char* const Senders[] = {"6b6176696f616c696365", "6b6176696f626f623030", "6b6176696f6361726f6c"};

// A tmpfs made once; TMPDIR names it, so that each client folder (BenchHome) lies there.
struct Tmpfs {
    kavio::bench::OwnDisks own;
    std::string error;

    Tmpfs() {
        const fs::path disk = own.mount("homes", "size=2g,mode=0700");
        if (disk.empty())
            error = own.error();
        else
            ::setenv("TMPDIR", disk.c_str(), 1);
    }
};

Tmpfs& tmpfs() {
    static Tmpfs t;
    return t;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A client as the main window runs it, in a client folder of its own: the settings, a started
// engine with the default world, and a connection manager that has done its start-up steps.
class Client {
public:
    Client() {
        if (!Settings) {
            Settings = std::make_unique<TKAV2Settings>();
            Settings->WriteOnFree = false;
        }
        start();
    }
    ~Client() { man_.reset(); }

    TKAV2ConMan& man() { return *man_; }

    // Queues messages that the engine takes in at the next step.
    void arrive(int count) {
        for (int i = 0; i < count; ++i) {
            dwyco_script::IncomingMessage in;
            in.uid = dwyco_script::uidFromHex(Senders[sent_ % std::size(Senders)]);
            in.text = "message " + std::to_string(sent_);
            dwyco_script::receiveMessage(in, dwyco_script::Trigger::nextService());
            ++sent_;
        }
    }

    // One service step, timed.
    double step() {
        bool done = false;
        const auto start = Clock::now();
        man_->Service(done);
        return msSince(start);
    }

    // Steps until the engine has nothing pending; the slowest of them.
    double settle() {
        double worst = 0;
        for (int i = 0; i < 20; ++i) {
            bool done = false;
            const auto start = Clock::now();
            man_->Service(done);
            worst = std::max(worst, msSince(start));
            if (done && dwyco_get_rescan_messages() == 0)
                break;
        }
        return worst;
    }

    // The index is saved (as the main window's timer saves it), the manager and the engine end,
    // and they start again on the same client folder.
    double restart() {
        if (!man_->Inbox->Save())
            return -1;
        man_.reset();
        return start();
    }

    // The user list's reload alone, as a scan begins with it: the mean of a few.
    double reloadUsers() {
        const auto start = Clock::now();
        for (int i = 0; i < UserReloads; ++i)
            man_->UserMan->Refresh();
        return msSince(start) / UserReloads;
    }

    // Drops the newest unsaved messages until count wait, as the message center deletes them.
    void trimTo(int count) {
        while (man_->Inbox->Messages.Count() > count)
            man_->DeleteUnsavedMessage(man_->Inbox->Messages[man_->Inbox->Messages.Count() - 1].ID);
    }

private:
    double start() {
        dwyco_script::reset();
        dwyco_script::loadDefaultWorld();
        man_ = std::make_unique<TKAV2ConMan>();
        // Whole-index saves are the main window's timer's, not the scan's.
        man_->Inbox->WriteOnFree = false;
        if (!man_->Initialize(true, nullptr))
            return -1;
        return settle();
    }

    kavio::bench::BenchHome home_;
    std::unique_ptr<TKAV2ConMan> man_;
    int sent_ = 0;
};

std::map<std::string, double> results;

// One message's step, SingleSteps times; the message is deleted after its step (not timed), so
// that the same number waits at each. The mean and the slowest go to results under name.
void singleSteps(Client& client, const std::string& name) {
    const int waiting = client.man().Inbox->Messages.Count();
    double worst = 0, sum = 0;
    for (int i = 0; i < SingleSteps; ++i) {
        client.arrive(1);
        const double ms = client.step();
        worst = std::max(worst, ms);
        sum += ms;
        client.trimTo(waiting);
    }
    results[name + ".mean"] = sum / SingleSteps;
    results[name + ".worst"] = worst;
    results[name + ".users"] = client.reloadUsers();
}

void BM_OneMessageNoneWaiting(benchmark::State& state) {
    if (!tmpfs().error.empty()) {
        state.SkipWithError(tmpfs().error.c_str());
        return;
    }
    Client client;
    for (auto _ : state) {
        singleSteps(client, "none");
        state.SetIterationTime(results["none.mean"] / 1000);
    }
    state.counters["worst_step_ms"] = results["none.worst"];
}

// The flood, then one message at a time with the 20,000 waiting, then a start with them waiting.
void BM_Flood20000(benchmark::State& state) {
    if (!tmpfs().error.empty()) {
        state.SkipWithError(tmpfs().error.c_str());
        return;
    }
    for (auto _ : state) {
        Client client;
        double total = 0, first = 0, last = 0, worst = 0;
        for (int sent = 0; sent < Waiting; sent += MessagesPerStep) {
            client.arrive(MessagesPerStep);
            const double ms = client.step();
            total += ms;
            worst = std::max(worst, ms);
            if (sent < Stretch)
                first += ms;
            if (sent >= Waiting - Stretch)
                last += ms;
        }
        state.SetIterationTime(total / 1000);
        results["flood.worst"] = std::max(worst, client.settle());
        results["flood.perMessageUs"] = total * 1000 / Waiting;
        results["flood.firstUs"] = first * 1000 / Stretch;
        results["flood.lastUs"] = last * 1000 / Stretch;
        results["flood.indexed"] = client.man().Inbox->Messages.Count();

        singleSteps(client, "waiting");

        // A start with them waiting: the first scan lists every one.
        results["restart.worst"] = client.restart();
        results["restart.indexed"] = client.man().Inbox->Messages.Count();
    }
    state.counters["worst_step_ms"] = results["flood.worst"];
    state.counters["first1000_us_each"] = results["flood.firstUs"];
    state.counters["last1000_us_each"] = results["flood.lastUs"];
}

void printFigures() {
    if (!results.count("none.mean") || !results.count("waiting.mean"))
        return;
    std::printf("one message's step: %.3f ms with none waiting (worst %.3f), %.3f ms with %d waiting (worst "
                "%.3f): %.2f times\n",
                results["none.mean"], results["none.worst"], results["waiting.mean"], Waiting,
                results["waiting.worst"], results["waiting.mean"] / results["none.mean"]);
    std::printf(
        "the user list's reload that a scan begins with: %.3f ms with none waiting, %.3f ms with %d\n",
        results["none.users"], results["waiting.users"], Waiting);
    std::printf("flood of %d, %d a step: worst step %.1f ms; a message %.1f us (first %d: %.1f us, last %d: "
                "%.1f us); %d indexed\n",
                Waiting, MessagesPerStep, results["flood.worst"], results["flood.perMessageUs"], Stretch,
                results["flood.firstUs"], Stretch, results["flood.lastUs"],
                static_cast<int>(results["flood.indexed"]));
    std::printf("start with %d waiting: worst step %.1f ms; %d indexed\n", Waiting, results["restart.worst"],
                static_cast<int>(results["restart.indexed"]));
    const double worst =
        std::max({results["flood.worst"], results["waiting.worst"], results["restart.worst"]});
    std::printf("worst step %.1f ms (goal: at most %.0f)%s\n", worst, GoalStepMs,
                worst <= GoalStepMs ? "" : "  MISSED");
}

} // namespace

BENCHMARK(BM_OneMessageNoneWaiting)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Flood20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) {
    // The namespace is taken while the process has one thread only.
    tmpfs();
    return kavio::bench::RunThenReport(argc, argv, printFigures);
}
