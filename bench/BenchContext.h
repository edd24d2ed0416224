#pragma once

#include <QString>

#include "state/UiContext.h"

#include <functional>
#include <optional>
#include <vector>

// What a suite gets: the generated diary and a way to record timings.
// The diary lives in dataDir() (AppPath points there); app() holds it open, ui() is what pages get.
class BenchContext final
{
public:
    struct Result
    {
        QString name;
        double medianMs;
        std::optional<double> ratio; // to the floor, where one applies
    };

    BenchContext(const UiContext &ui, QString dataDir, int notes, bool quiet);

    AppContext &app() const { return m_ui.app; }
    const UiContext &ui() const { return m_ui; }

    QString dataDir() const { return m_dataDir; }
    QString databasePath() const;
    int notes() const { return m_notes; }

    // The floor: a raw sqlite3 full-table scan of `note` copying every column, median in ms.
    double floorMs() const { return m_floorMs; }
    void measureFloor(int repeats);

    // Runs `fn` `repeats` times, records the median and its ratio to the floor; returns the median.
    double measure(const QString &name, int repeats, const std::function<void()> &fn, bool withRatio = true);
    // Records a figure measured by the suite itself (ratio omitted unless given).
    void record(const QString &name, double ms, std::optional<double> ratio = std::nullopt);
    // A free-form line in the plain report (throughputs and the like).
    void note(const QString &line);

    const std::vector<Result> &results() const { return m_results; }

    static double median(std::vector<double> values);
    static double percentile(std::vector<double> values, double p);

private:
    UiContext m_ui;
    QString m_dataDir;
    int m_notes;
    bool m_quiet;
    double m_floorMs = 0;
    std::vector<Result> m_results;
};
