#pragma once

#include <QList>

#include <algorithm>
#include <cstdio>

// Times of repeated runs of one side of a benchmark, in milliseconds.
struct RunTimes
{
    QList<double> ms;

    double min() const { return *std::min_element(ms.begin(), ms.end()); }
    double max() const { return *std::max_element(ms.begin(), ms.end()); }
    double median() const
    {
        QList<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const qsizetype n = sorted.size();
        return n % 2 ? sorted.at(n / 2) : (sorted.at(n / 2 - 1) + sorted.at(n / 2)) / 2;
    }
    void print(const char *side) const
    {
        std::printf("   %-12s min %8.2f  median %8.2f  max %8.2f ms  (%lld runs)\n", side, min(),
                    median(), max(), qint64(ms.size()));
    }
};

// The ratio a benchmark is judged by, its goal and the verdict, as every benchmark prints it.
inline bool printVerdict(const char *what, double ratio, double goal)
{
    const bool met = ratio <= goal;
    std::printf("   %s %.2f  goal at most %.2f  %s\n", what, ratio, goal,
                met ? "within goal" : "ABOVE GOAL");
    return met;
}
