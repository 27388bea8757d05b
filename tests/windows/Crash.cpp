// Crashes on purpose with an access violation. The test that runs it must
// fail: that shows a program crashing under Wine is reported as a failure,
// never counted as a pass.
int main()
{
    volatile int* volatile address = nullptr;
    *address = 1;
    return 0;
}
