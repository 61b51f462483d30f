// Default runtime options of the sanitizer builds, compiled into each executable (cmake/sanitizers.cmake).
// The sanitizer runtimes call these before main; options in the environment are parsed afterwards and win.

extern "C" {

// Every report ends the process with a failure status, so a test cannot pass over one.
const char* __asan_default_options()
{
    return "halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
           ":check_initialization_order=1:strict_init_order=1:print_summary=1"
           // Full stacks, so that the suppressions can name library functions that sit below the allocator.
           ":fast_unwind_on_malloc=0";
}

const char* __lsan_default_options()
{
    return "suppressions=" BRENVO_SANITIZER_DIR "/lsan.supp:print_suppressions=0";
}

const char* __ubsan_default_options()
{
    return "halt_on_error=1:abort_on_error=1:print_stacktrace=1:suppressions=" BRENVO_SANITIZER_DIR "/ubsan.supp";
}

const char* __tsan_default_options()
{
    // GDK leaves its global lock at start-up without having taken it; a lock-misuse report that no suppression
    // entry matches, so lock-misuse reports are off (races and deadlocks are still reported).
    return "halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:report_mutex_bugs=0"
           ":suppressions=" BRENVO_SANITIZER_DIR "/tsan.supp";
}

} // extern "C"
