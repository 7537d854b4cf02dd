// The installer script's whole text and the quoting of the paths it carries.
#include "core/updates.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

// In a single-quoted PowerShell string a quote is escaped by doubling it, and nothing else is
// special, so $, backticks, double quotes and brackets pass unchanged. PowerShell also accepts the
// curly quotes U+2018 to U+201B as single quotes, so psQuote doubles each of them with itself.
TEST(Script, Quoting)
{
    // O'Brien becomes 'O''Brien'; left single, the quote would end the string there and the rest
    // of the path would be read as code. An empty path still gives a pair of quotes, so the
    // command keeps its argument.
    const QList<QPair<QString, QString>> rows{
        {"C:\\Users\\Ann\\AppData", "'C:\\Users\\Ann\\AppData'"},
        {"C:\\Users\\O'Brien\\x", "'C:\\Users\\O''Brien\\x'"},
        {"C:\\Users\\O\u2019Brien", "'C:\\Users\\O\u2019\u2019Brien'"},
        {"\u2018\u2019\u201A\u201B", "'\u2018\u2018\u2019\u2019\u201A\u201A\u201B\u201B'"},
        {"C:\\Temp\\[build] 1", "'C:\\Temp\\[build] 1'"},
        {"C:\\Users\\José Łukasz\\Temp", "'C:\\Users\\José Łukasz\\Temp'"},
        {"$env:x `\"y\"", "'$env:x `\"y\"'"},
        {"", "''"},
    };
    for (const auto& [path, quoted] : rows)
        EXPECT_EQ(updates::psQuote(path), quoted) << path.toStdString();
}

// Compares the script character by character, so any change to its wording, spacing or line breaks
// has to be made here too.
TEST(Script, WholeText)
{
    // The paths carry the awkward cases: a straight quote, a curly one, an accented letter,
    // brackets and braces, where "{new}" must come out as it went in. Designated initialisers have
    // to follow the order in which ScriptPaths declares its fields.
    const updates::ScriptPaths paths{
        .log = "C:\\Users\\O'Brien\\AppData\\Local\\Temp\\velmo-update-files\\velmo-update.log",
        .result = "C:\\Users\\O'Brien\\AppData\\Local\\Temp\\velmo-update-result.txt",
        .package = "C:\\Users\\O'Brien\\AppData\\Local\\Temp\\velmo-update-files\\velmo [1.4].zip",
        .unpack = "C:\\Users\\O'Brien\\AppData\\Local\\Temp\\velmo-update-files\\velmo-update",
        .install = "C:\\Users\\José\u2019s\\AppData\\Local\\Programs\\Velmo",
        .newProgram = "C:\\Users\\José\u2019s\\AppData\\Local\\Programs\\Velmo\\velmo.exe",
        .oldProgram = "D:\\Apps\\{new}\\velmo.exe",
    };
    // The delimiter "ps" is needed because the text itself contains )" after Get-Date. The script
    // writes a failure to the result file first, so a run cut short still leaves a problem for
    // lastUpdateProblem to read; "ok" or the real error replaces it. -LiteralPath keeps the
    // brackets in "velmo [1.4].zip" from acting as wildcards. Copying is tried up to ten times,
    // two seconds apart, and $ok then decides whether the new or the old program starts.
    const QString expected = QString::fromUtf8(R"ps($ErrorActionPreference = 'Stop'
Set-Content -LiteralPath 'C:\Users\O''Brien\AppData\Local\Temp\velmo-update-files\velmo-update.log' -Value "Velmo update $(Get-Date -Format s)" -Encoding UTF8
Set-Content -LiteralPath 'C:\Users\O''Brien\AppData\Local\Temp\velmo-update-result.txt' -Value 'failed: the update stopped before it finished' -Encoding UTF8
try { Wait-Process -Id 4242 -Timeout 60 -ErrorAction SilentlyContinue } catch { }
# Any other Velmo window keeps its files locked: wait, then close it.
for ($i = 0; $i -lt 20; $i++) {
    $others = Get-Process -Name velmo -ErrorAction SilentlyContinue
    if (-not $others) { break }
    if ($i -eq 10) { $others | Stop-Process -Force -ErrorAction SilentlyContinue }
    Start-Sleep -Seconds 1
}
Start-Sleep -Milliseconds 500
$ok = $false
try {
    if (Test-Path -LiteralPath 'C:\Users\O''Brien\AppData\Local\Temp\velmo-update-files\velmo-update') { Remove-Item -LiteralPath 'C:\Users\O''Brien\AppData\Local\Temp\velmo-update-files\velmo-update' -Recurse -Force }
    Expand-Archive -LiteralPath 'C:\Users\O''Brien\AppData\Local\Temp\velmo-update-files\velmo [1.4].zip' -DestinationPath 'C:\Users\O''Brien\AppData\Local\Temp\velmo-update-files\velmo-update' -Force
    $from = 'C:\Users\O''Brien\AppData\Local\Temp\velmo-update-files\velmo-update'
    $entries = @(Get-ChildItem -LiteralPath 'C:\Users\O''Brien\AppData\Local\Temp\velmo-update-files\velmo-update' -Force)
    if ($entries.Count -eq 1 -and $entries[0].PSIsContainer) { $from = $entries[0].FullName }
    [System.IO.Directory]::CreateDirectory('C:\Users\José’’s\AppData\Local\Programs\Velmo') | Out-Null
    for ($i = 1; $i -le 10 -and -not $ok; $i++) {
        try {
            Get-ChildItem -LiteralPath $from -Force | Copy-Item -Destination 'C:\Users\José’’s\AppData\Local\Programs\Velmo' -Recurse -Force
            $ok = $true
        } catch {
            Add-Content -LiteralPath 'C:\Users\O''Brien\AppData\Local\Temp\velmo-update-files\velmo-update.log' -Value ('copy try ' + $i + ': ' + $_.Exception.Message) -Encoding UTF8
            Start-Sleep -Seconds 2
        }
    }
    if (-not $ok) { throw 'the new files could not be copied (a Velmo file is still in use)' }
    # Shortcuts on the Desktop and in the Start menu always open this folder's Velmo.
    $shell = New-Object -ComObject WScript.Shell
    foreach ($place in @([Environment]::GetFolderPath('Desktop'), [Environment]::GetFolderPath('Programs'))) {
        $link = $shell.CreateShortcut([System.IO.Path]::Combine($place, 'Velmo.lnk'))
        $link.TargetPath = 'C:\Users\José’’s\AppData\Local\Programs\Velmo\velmo.exe'
        $link.WorkingDirectory = 'C:\Users\José’’s\AppData\Local\Programs\Velmo'
        $link.IconLocation = 'C:\Users\José’’s\AppData\Local\Programs\Velmo\velmo.exe' + ',0'
        $link.Save()
    }
    Set-Content -LiteralPath 'C:\Users\O''Brien\AppData\Local\Temp\velmo-update-result.txt' -Value 'ok' -Encoding UTF8
    Add-Content -LiteralPath 'C:\Users\O''Brien\AppData\Local\Temp\velmo-update-files\velmo-update.log' -Value 'done' -Encoding UTF8
} catch {
    Add-Content -LiteralPath 'C:\Users\O''Brien\AppData\Local\Temp\velmo-update-files\velmo-update.log' -Value ('failed: ' + $_.Exception.Message) -Encoding UTF8
    Set-Content -LiteralPath 'C:\Users\O''Brien\AppData\Local\Temp\velmo-update-result.txt' -Value ('failed: ' + $_.Exception.Message) -Encoding UTF8
} finally {
    if ($ok) { [System.Diagnostics.Process]::Start('C:\Users\José’’s\AppData\Local\Programs\Velmo\velmo.exe') | Out-Null }
    else { [System.Diagnostics.Process]::Start('D:\Apps\{new}\velmo.exe') | Out-Null }
}
)ps");
    const QString script = updates::installerScript(paths, 4242);
    EXPECT_EQ(script, expected);
    // Two long texts are hard to compare by eye, so this names the first line that differs. If one
    // text is only longer than the other, the shared lines all match and the check above is the
    // sole report.
    if (script != expected) {
        const QStringList a = script.split('\n'), b = expected.split('\n');
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i]) {
                ADD_FAILURE() << "line " << i + 1 << ":\n" << a[i].toStdString() << "\n" << b[i].toStdString();
                break;
            }
    }
}

TEST(Script, InstallFolderFromLocalAppData)
{
    // qgetenv gives an empty array for an unset variable as well, so at the end only a non-empty
    // value is put back; otherwise the variable stays unset.
    const QByteArray old = qgetenv("LOCALAPPDATA");
    qputenv("LOCALAPPDATA", "/home/ann/local");
    EXPECT_EQ(updates::windowsInstallDir(), "/home/ann/local/Programs/Velmo");
    qunsetenv("LOCALAPPDATA");
    // Without LOCALAPPDATA a fallback base is used. The next check makes sure that base is not
    // empty, which would put the program in "/Programs/Velmo" at the root.
    EXPECT_TRUE(updates::windowsInstallDir().endsWith("/Programs/Velmo"));
    EXPECT_FALSE(updates::windowsInstallDir().startsWith("/Programs"));
    if (!old.isEmpty())
        qputenv("LOCALAPPDATA", old);
}

} // namespace
