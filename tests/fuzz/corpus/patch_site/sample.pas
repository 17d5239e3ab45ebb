{ Sample of a Delphi unit with a WinHelp viewer class, written for the Quillmend tests and demo. }
{ It is no copy of any vendor source: only the shape of the function that gets patched matters. }

unit WinHelpViewer;

interface

uses Classes, HelpIntfs;

type
  TWinHelpViewer = class(TInterfacedObject, ICustomHelpViewer)
  private
    FViewerID: Integer;
    FHelpFile: string;
  public
    function GetViewerName: String;
    function UnderstandsKeyword(const HelpString: String): Integer;
    function UnderstandsTopic(const Topic: String): Boolean;
    procedure ShowTopic(const Topic: String);
    property HelpFile: string read FHelpFile write FHelpFile;
  end;

implementation

uses SysUtils, Windows;

function TWinHelpViewer.GetViewerName: String;
begin
  Result := 'Sample WinHelp viewer';
end;

function TWinHelpViewer.UnderstandsKeyword(const HelpString: String): Integer;
begin
  if FHelpFile <> '' then
    Result := 1
  else
    Result := 0;
end;

function TWinHelpViewer.UnderstandsTopic(const Topic: String): Boolean;
begin
  if FHelpFile = '' then
  begin
    Result := False;
    Exit;
  end;
  if Pos('.hlp', LowerCase(FHelpFile)) > 0 then
    Result := Topic <> ''
  else
    Result := False;
end;

procedure TWinHelpViewer.ShowTopic(const Topic: String);
begin
  if UnderstandsTopic(Topic) then
    WinHelp(0, PChar(FHelpFile), HELP_PARTIALKEY, Longint(PChar(Topic)));
end;

end.
