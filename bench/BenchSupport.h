// What the benchmarks share: child processes with their time and memory,
// paired rounds with the median of their ratios, and JPK_VAT(3) rows with
// the amount columns a real register uses.
#pragma once

#include <QElapsedTimer>
#include <QString>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

extern char **environ;

namespace bench {

struct Run {
    double wall = 0;
    double cpu = 0; // user + system of the child
    double peakMb = 0;
    int exitCode = -1;
};

// Starts a program (found on PATH unless its name has a slash) with the
// environment and extraEnv, its output to outFile and its error output to
// errFile; its pid, or -1 when it cannot start.
inline pid_t spawnChild(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv = {},
                        const std::string &outFile = "/dev/null", const std::string &errFile = "/dev/null") {
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char **e = environ; *e; ++e)
        envStore.emplace_back(*e);
    for (const std::string &e : extraEnv)
        envStore.push_back(e);
    std::vector<char *> envp;
    for (std::string &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs a program with its output thrown away (or written to outFile, and
// its error output to errFile).
inline Run run(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv = {},
               const std::string &outFile = "/dev/null", const std::string &errFile = "/dev/null") {
    Run r;
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = spawnChild(args, extraEnv, outFile, errFile);
    if (pid < 0) {
        std::fprintf(stderr, "cannot start %s\n", args.empty() ? "" : args.front().c_str());
        return r;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.wall = double(timer.nsecsElapsed()) / 1e9;
    r.peakMb = double(usage.ru_maxrss) / 1024.0;
    r.cpu = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 +
            double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A size from the environment (TALIRON_BENCH_ROWS, TALIRON_BENCH_ROUNDS),
// so that the run_<name> targets can be sized; fallback when unset.
inline int envSize(const char *name, int fallback) {
    const char *v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

inline double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A measurement against its baseline, run by run: each round runs both
// back to back (taking turns at going first), and the ratio of the round
// counts; the median of the rounds' ratios is the figure.
struct Pair {
    std::vector<Run> subject, baseline;
    std::vector<double> wallRatios, cpuRatios;

    void add(const Run &s, const Run &b) {
        subject.push_back(s);
        baseline.push_back(b);
        wallRatios.push_back(s.wall / b.wall);
        cpuRatios.push_back(s.cpu / b.cpu);
    }
    double wallRatio() const { return median(wallRatios); }
    double cpuRatio() const { return median(cpuRatios); }
    double subjectWall() const { return medianOf(subject, &Run::wall); }
    double subjectCpu() const { return medianOf(subject, &Run::cpu); }
    double baselineWall() const { return medianOf(baseline, &Run::wall); }
    double baselineCpu() const { return medianOf(baseline, &Run::cpu); }
    double subjectPeakMb() const { return medianOf(subject, &Run::peakMb); }
    static double medianOf(const std::vector<Run> &runs, double Run::*field) {
        std::vector<double> v;
        for (const Run &r : runs)
            v.push_back(r.*field);
        return median(v);
    }
};

// Runs subject and baseline once each; round decides which goes first.
template <class Subject, class Baseline>
void round(Pair &pair, int round, Subject subject, Baseline baseline) {
    Run s, b;
    if (round % 2 == 0) {
        b = baseline();
        s = subject();
    } else {
        s = subject();
        b = baseline();
    }
    pair.add(s, b);
}

// A target on wall time, or (onCpu) on CPU time: a run on several cores
// can be quick and still cost more than its baseline.
inline void printTarget(const char *what, const Pair &p, const char *target, double limit,
                        bool onCpu = false) {
    const double w = p.wallRatio(), c = p.cpuRatio();
    const char *verdict = onCpu ? (c <= limit ? "met" : "NOT MET")
                                : (w <= limit ? "met" : (c <= limit ? "met on cpu only" : "NOT MET"));
    std::printf("  %-58s %6.2fx wall %6.2fx cpu   target <= %s%s  %s\n", what, w, c, target,
                onCpu ? " cpu" : "", verdict);
}

// One amount field of a row: the element name and its value.
struct Field {
    const char *name;
    std::string value;
};

// The amount fields of a register row: a few patterns with the weights of
// an ordinary company's register (most rows at 23%, some at several rates,
// exports, intra-community, imports, reverse charge, corrections), which
// together use every amount column of the variant 3 schema.
class Amounts {
public:
    explicit Amounts(unsigned seed) : x_(2166136261u ^ seed) {}
    unsigned next() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }
    std::string amount(unsigned cents) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%u.%02u", cents / 100, cents % 100);
        return buf;
    }
    // net, then the tax at rate percent
    void pair(std::vector<Field> &out, const char *net, const char *tax, unsigned rate) {
        const unsigned cents = next() % 2000000 + 1;
        out.push_back({net, amount(cents)});
        out.push_back({tax, amount(cents * rate / 100)});
    }
    void single(std::vector<Field> &out, const char *name) {
        out.push_back({name, amount(next() % 2000000)});
    }

    std::vector<Field> sale() {
        std::vector<Field> f;
        const unsigned w = next() % 100;
        if (w < 45) {
            pair(f, "K_19", "K_20", 23);
        } else if (w < 57) {
            pair(f, "K_17", "K_18", 8);
            pair(f, "K_19", "K_20", 23);
        } else if (w < 63) {
            pair(f, "K_15", "K_16", 5);
            pair(f, "K_17", "K_18", 8);
            pair(f, "K_19", "K_20", 23);
        } else if (w < 67) {
            single(f, "K_13");
            pair(f, "K_19", "K_20", 23);
        } else if (w < 72) {
            single(f, "K_10");
        } else if (w < 75) {
            single(f, "K_11");
            single(f, "K_12");
        } else if (w < 79) {
            single(f, "K_21");
        } else if (w < 82) {
            single(f, "K_22");
        } else if (w < 85) {
            pair(f, "K_23", "K_24", 23);
        } else if (w < 88) {
            pair(f, "K_25", "K_26", 23);
            pair(f, "K_27", "K_28", 23);
            pair(f, "K_29", "K_30", 23);
        } else if (w < 92) {
            single(f, "K_31");
            pair(f, "K_32", "K_33", 23);
            pair(f, "K_34", "K_35", 23);
        } else if (w < 96) {
            single(f, "K_36");
            single(f, "K_37");
            single(f, "K_38");
            single(f, "K_39");
        } else if (w < 99) {
            single(f, "K_13");
            single(f, "K_14");
        } else {
            // Every column at once: the widest row a register holds.
            for (const char *n : {"K_10", "K_11", "K_12", "K_13", "K_14"})
                single(f, n);
            pair(f, "K_15", "K_16", 5);
            pair(f, "K_17", "K_18", 8);
            pair(f, "K_19", "K_20", 23);
            single(f, "K_21");
            single(f, "K_22");
            pair(f, "K_23", "K_24", 23);
            pair(f, "K_25", "K_26", 23);
            pair(f, "K_27", "K_28", 23);
            pair(f, "K_29", "K_30", 23);
            single(f, "K_31");
            pair(f, "K_32", "K_33", 23);
            pair(f, "K_34", "K_35", 23);
            for (const char *n : {"K_36", "K_37", "K_38", "K_39"})
                single(f, n);
        }
        return f;
    }
    std::vector<Field> purchase() {
        std::vector<Field> f;
        const unsigned w = next() % 100;
        if (w < 60) {
            pair(f, "K_45", "K_46", 23);
        } else if (w < 80) {
            pair(f, "K_43", "K_44", 23);
            pair(f, "K_45", "K_46", 23);
        } else if (w < 88) {
            pair(f, "K_45", "K_46", 23);
            single(f, "K_47");
        } else if (w < 92) {
            single(f, "K_48");
        } else if (w < 96) {
            single(f, "K_49");
            single(f, "K_50");
        } else {
            pair(f, "K_43", "K_44", 23);
            pair(f, "K_45", "K_46", 23);
            for (const char *n : {"K_47", "K_48", "K_49", "K_50"})
                single(f, n);
        }
        return f;
    }

private:
    unsigned x_;
};

// The text fields of a row, the same for every format a benchmark writes
// (as text: XML and SQL writers escape them).
struct RowText {
    std::string nr, name, address, proof, issued, other; // other: sale or receipt date, or empty
};

inline RowText rowText(int i, bool sale, unsigned r) {
    char buf[128];
    RowText t;
    std::snprintf(buf, sizeof buf, "%010u", 1000000000u + r % 899999999u);
    t.nr = buf;
    std::snprintf(buf, sizeof buf, sale ? "Kontrahent nr %u & Wspólnicy Sp. j." : "Dostawca %u S.A.",
                  r % 5000);
    t.name = buf;
    std::snprintf(buf, sizeof buf, "ul. Świętokrzyska %u, 00-%03u Warszawa", r % 300 + 1, r % 900 + 100);
    t.address = buf;
    std::snprintf(buf, sizeof buf, sale ? "FV/%d/02/2018" : "Z/%d/2018", i);
    t.proof = buf;
    std::snprintf(buf, sizeof buf, "2018-02-%02u", r % 28 + 1);
    t.issued = buf;
    if (r & 64) {
        std::snprintf(buf, sizeof buf, "2018-02-%02u", (r >> 8) % 28 + 1);
        t.other = buf;
    }
    return t;
}

} // namespace bench

namespace bench {
inline std::string xmlEscaped(const std::string &s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// One row element: indent before each line, eol after it.
inline void appendRow(std::string &s, bool sale, int lp, const RowText &t, const std::vector<Field> &amounts,
                      const char *indent1, const char *indent2, const char *eol) {
    auto field = [&](const char *name, const std::string &value) {
        s += indent2;
        s += '<';
        s += name;
        s += '>';
        s += xmlEscaped(value);
        s += "</";
        s += name;
        s += '>';
        s += eol;
    };
    s += indent1;
    s += sale ? "<SprzedazWiersz>" : "<ZakupWiersz>";
    s += eol;
    field(sale ? "LpSprzedazy" : "LpZakupu", std::to_string(lp));
    field(sale ? "NrKontrahenta" : "NrDostawcy", t.nr);
    field(sale ? "NazwaKontrahenta" : "NazwaDostawcy", t.name);
    field(sale ? "AdresKontrahenta" : "AdresDostawcy", t.address);
    field(sale ? "DowodSprzedazy" : "DowodZakupu", t.proof);
    field(sale ? "DataWystawienia" : "DataZakupu", t.issued);
    if (!t.other.empty())
        field(sale ? "DataSprzedazy" : "DataWplywu", t.other);
    for (const Field &f : amounts)
        field(f.name, f.value);
    s += indent1;
    s += sale ? "</SprzedazWiersz>" : "</ZakupWiersz>";
    s += eol;
}
} // namespace bench
