#pragma once

#include <functional>
#include <vector>

class BenchContext;

// One named group of measurements. Each bench/suite_*.cpp registers its own with
//     static BenchRegistrar reg{"name", &runName};
struct BenchSuite
{
    const char *name;
    std::function<void(BenchContext &)> run;
};

class BenchRegistry final
{
public:
    // Suites in registration order (the order of static initialisation across files is unspecified;
    // the runner sorts them by name).
    static std::vector<BenchSuite> &suites()
    {
        static std::vector<BenchSuite> list;
        return list;
    }
};

struct BenchRegistrar
{
    BenchRegistrar(const char *name, std::function<void(BenchContext &)> run)
    {
        BenchRegistry::suites().push_back({name, std::move(run)});
    }
};
