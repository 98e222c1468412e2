/*
 * Sets up a private program folder from the built files and runs the program there as a child
 * process, returning its standard output and exit code. The constructor does all the copying, so
 * tests can change or remove the configuration without touching the build's own files.
 */
#include "migrate/tests/MigProgram.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace migtest {

namespace {

std::string builtFile(const std::string& name)
{
    const char* binary = std::getenv("ORVAN_TEST_BINARY_DIR");
    if (!binary)
        throw std::runtime_error("ORVAN_TEST_BINARY_DIR is not set");
    return std::string(binary) + "/bin/" + name;
}

} // namespace

MigProgram::MigProgram()
{
    ovtest::writeFile(path(), ovtest::readFile(builtFile("OrvanMigrate")));
    ::chmod(path().c_str(), 0755);
    // The config folder has to exist before writeConfig() can put a file in it.
    ovtest::writeFile(templatePath(), ovtest::readFile(builtFile("1000.db3")));
    ::mkdir(m_folder.file("config").c_str(), 0755);
    writeConfig(ovtest::readFile(builtFile("config/appcfg.json")));
}

void MigProgram::writeConfig(const std::string& text)
{
    ovtest::writeFile(m_folder.file("config/appcfg.json"), text);
}

void MigProgram::writeAppCfg(const std::string& text)
{
    ovtest::writeFile(m_folder.file("config/app.cfg"), text);
}

void MigProgram::removeConfig()
{
    ::unlink(m_folder.file("config/appcfg.json").c_str());
}

MigProgram::Outcome MigProgram::run(const std::vector<std::string>& arguments) const
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe");
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], 1);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // execv() wants the program's own path first and a null pointer last. The strings stay
        // alive until the call replaces the process.
        std::vector<char*> argv;
        const std::string program = path();
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // Read to the end before waiting: a child that fills the pipe would block, and waitpid() with
    // it. The end comes only because the parent has closed its own write end.
    Outcome outcome;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        outcome.output.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Exit statuses are one unsigned byte, so -1 arrives as 255 and the cast restores it. A child
    // killed by a signal keeps -1000.
    if (WIFEXITED(status))
        outcome.exitCode = static_cast<signed char>(WEXITSTATUS(status));
    return outcome;
}

} // namespace migtest
