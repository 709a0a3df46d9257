# Starts the kiosk from this folder and starts it again, 5 s later, whenever it ended with a status
# other than 0 (a crash). The staff exit ends it with status 0, which ends this script too. Run at
# the kiosk user's logon by a scheduled task (docs: deployment.md, "Starting at boot").
$kiosk = Join-Path $PSScriptRoot 'kiosk.exe'
do {
  $run = Start-Process -FilePath $kiosk -WorkingDirectory $PSScriptRoot -PassThru -Wait
  $status = $run.ExitCode
  if ($status -ne 0) { Start-Sleep -Seconds 5 }
} while ($status -ne 0)
