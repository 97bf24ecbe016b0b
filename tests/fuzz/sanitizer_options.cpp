// Default sanitizer settings, linked into every binary of a sanitizer build so a plain run of
// the engine or of a test binary behaves like CI. The environment still overrides them.
//  - each tool exits with its own status: 1 is the engine's fatal-input exit and must not be
//    mistaken for a report;
//  - the first report ends the process (the engine leaves by _Exit, which would skip the
//    end-of-run status of a tool that only counts reports);
//  - a failed large allocation returns null to the engine, which falls back to smaller tables.

extern "C" {

const char* __asan_default_options() {
  return "exitcode=86:allocator_may_return_null=1:max_allocation_size_mb=1100:"
         "detect_stack_use_after_return=1:strict_string_checks=1";
}

const char* __ubsan_default_options() { return "exitcode=87:halt_on_error=1:print_stacktrace=1"; }

const char* __tsan_default_options() {
  return "exitcode=88:halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1:"
         "max_allocation_size_mb=1100";
}

}  // extern "C"
