/*
 * Activates the given task, the step that puts it on the loop.
 */
#include "TaskScheduler.h"

#include "ActiveTask.h"

void CTaskScheduler::Add(CActiveTask& task) {
    task.SetActive();
}
