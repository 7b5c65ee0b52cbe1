#pragma once
// Hands active objects to the library's thread: the last step of constructing a timer.
class CActiveTask;

class CTaskScheduler {
public:
    static void Add(CActiveTask& task);
};
