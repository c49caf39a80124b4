#pragma once

#include "ui/ProgressDialog.h"

#include <QStringList>
#include <functional>

namespace korvex::test {

// Records the labels started and the steps; "Abbrechen" is pressed at step number
// cancelAtStep (counted from 1 over all steps; 0: never). onStep runs inside each step.
class FakeProgressDialog final : public ProgressDialog {
public:
    void start(const QString& label, int maximum) override
    {
        labels.append(label);
        maximums.append(maximum);
        open = true;
    }
    bool step(int value) override
    {
        ++steps;
        lastValue = value;
        if (onStep)
            onStep();
        if (cancelAtStep > 0 && steps >= cancelAtStep)
            cancelled = true;
        return !cancelled;
    }
    void finish() override
    {
        open = false;
        ++finished;
    }

    QStringList labels;
    QList<int> maximums;
    int steps = 0;
    int lastValue = -1;
    int cancelAtStep = 0;
    bool cancelled = false;
    bool open = false;
    int finished = 0;
    std::function<void()> onStep; // runs inside each step
};

} // namespace korvex::test
