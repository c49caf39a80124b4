<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="de">
<context>
    <name>ConnectProgress</name>
    <message>
        <source>Versuch %1 von %2</source>
        <translation>Attempt %1 of %2</translation>
    </message>
    <message>
        <source>Versuch %1</source>
        <translation>Attempt %1</translation>
    </message>
    <message>
        <source>Verbindung zu %1 … %2</source>
        <translation>Connecting to %1 … %2</translation>
    </message>
    <message>
        <source>Verbindung zu %1 … %2 ohne Erfolg</source>
        <translation>Connecting to %1 … %2 failed</translation>
    </message>
    <message>
        <source>Nächster Versuch in %1 Sekunden</source>
        <translation>Next attempt in %1 seconds</translation>
    </message>
    <message>
        <source>Verbindungsaufbau zu %1 abgebrochen</source>
        <translation>Connecting to %1 cancelled</translation>
    </message>
</context>
<context>
    <name>FMArtsu</name>
    <message>
        <source>Nur die ersten 10.000 Treffer – bitte den Suchbegriff eingrenzen</source>
        <translation>Only the first 10,000 hits – please narrow the search</translation>
    </message>
    <message>
        <source>Art.-Nr.</source>
        <translation>Art. no.</translation>
    </message>
    <message>
        <source>Bezeichnung</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Abt.-Nr.</source>
        <translation>Dept. no.</translation>
    </message>
</context>
<context>
    <name>FMPass</name>
    <message>
        <source>Es ist kein Standardserver festgelegt!<byte value="xd"/>
Bitte wählen Sie aus der Liste die Firma in der Sie arbeiten (linke Maustaste Click) und bestätigen Sie mit der rechten Maustaste (Eintrag als Standard) speichern.</source>
        <translation>No standard server is set!<byte value="xd"/>
Please pick the company you work in from the list (left mouse button or the arrow keys) and save it with the right mouse button or the context menu key (&quot;Set entry as standard&quot;).</translation>
    </message>
    <message>
        <source>Standardserver?</source>
        <translation>Standard server?</translation>
    </message>
</context>
<context>
    <name>FMServer</name>
    <message>
        <source>Anmeldung an Caché</source>
        <translation>Signing in to Caché</translation>
    </message>
    <message>
        <source>Typen unverträglich</source>
        <translation>Type mismatch</translation>
    </message>
    <message>
        <source>FMServer.ctList_Click Lade Verbindungsdaten</source>
        <translation>FMServer.ctList_Click Loading the connection data</translation>
    </message>
    <message>
        <source>Änderungen sichern?<byte value="xd"/>
Der Eintrag wird am Standardserver gespeichert</source>
        <translation>Save the changes?<byte value="xd"/>
The entry is saved on the standard server</translation>
    </message>
    <message>
        <source>Bitte zuerst anmelden.<byte value="xd"/>
Verbindungseinträge können erst nach der Anmeldung geändert werden (Menü &quot;Login&quot; im Hauptfenster).</source>
        <translation>Please sign in first.<byte value="xd"/>
Connection entries can be changed only after signing in (menu &quot;Login&quot; in the main window).</translation>
    </message>
    <message>
        <source>Änderungen erlauben?</source>
        <translation>Allow changes?</translation>
    </message>
    <message>
        <source>FMServer.BUEdit_Click Sichern Verbindungsdaten</source>
        <translation>FMServer.BUEdit_Click Saving the connection data</translation>
    </message>
    <message>
        <source>Keine Berechtigung.<byte value="xd"/>
Verbindungseinträge dürfen nur Administratoren ändern (Berechtigungsgruppe ADMIN).</source>
        <translation>Not permitted.<byte value="xd"/>
Only administrators may change connection entries (permission group ADMIN).</translation>
    </message>
</context>
<context>
    <name>KorvexError</name>
    <message>
        <source>Überlauf</source>
        <translation>Overflow</translation>
    </message>
</context>
<context>
    <name>KorvexSu</name>
    <message>
        <source>KorvexSu getknrsu Kundennummer Suche</source>
        <translation>KorvexSu getknrsu Customer number search</translation>
    </message>
    <message>
        <source>KorvexSu.getlnrsu Suche Lieferantennummer</source>
        <translation>KorvexSu.getlnrsu Supplier number search</translation>
    </message>
</context>
<context>
    <name>NrSuDialog</name>
    <message>
        <source>Der Suchbegriff muss mindestens 1 Zeichen Lang sein</source>
        <translation>The search text must be at least 1 character long</translation>
    </message>
    <message>
        <source>Fehler: Suchbegriffseingabe</source>
        <translation>Error: search text</translation>
    </message>
    <message>
        <source>Nur die ersten 500 Treffer – bitte den Suchbegriff eingrenzen</source>
        <translation>Only the first 500 hits – please narrow the search</translation>
    </message>
    <message>
        <source>K Bezeichnung</source>
        <translation>Short name</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>PLZ</source>
        <translation>Postcode</translation>
    </message>
    <message>
        <source>Straße</source>
        <translation>Street</translation>
    </message>
    <message>
        <source>KundenNr.</source>
        <translation>Customer no.</translation>
    </message>
    <message>
        <source>FMKnrsu.Form_Load Kundengruppen für Kundensuche</source>
        <translation>FMKnrsu.Form_Load Customer groups for the customer search</translation>
    </message>
    <message>
        <source>Lieferant.Nr.</source>
        <translation>Supplier no.</translation>
    </message>
    <message>
        <source>FMLnrsu.Form_Load Lieferantensuche: Lieferantenarten</source>
        <translation>FMLnrsu.Form_Load Supplier search: account kinds</translation>
    </message>
</context>
<context>
    <name>PdfTableWriter</name>
    <message>
        <source>Die PDF-Datei &quot;%1&quot; konnte nicht geschrieben werden:
%2</source>
        <translation>The PDF file &quot;%1&quot; could not be written:
%2</translation>
    </message>
</context>
<context>
    <name>PrintPdf</name>
    <message>
        <source>Qt konnte die Seiten nicht ausgeben.</source>
        <translation>Qt could not render the pages.</translation>
    </message>
</context>
<context>
    <name>QtProgressDialog</name>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TcpConnection</name>
    <message>
        <source>Verbindungsaufbau abgebrochen</source>
        <translation>Connecting cancelled</translation>
    </message>
    <message>
        <source>Verschlüsselte Verbindung zu Server %1 Port %2 abgelehnt: %3</source>
        <translation>Encrypted connection to server %1 port %2 refused: %3</translation>
    </message>
    <message>
        <source>das hinterlegte Zertifikat %1 ist nicht lesbar</source>
        <translation>the stored certificate %1 cannot be read</translation>
    </message>
    <message>
        <source>Server %1 Port %2 nicht erreichbar: %3</source>
        <translation>Server %1 port %2 cannot be reached: %3</translation>
    </message>
    <message>
        <source>der Server zeigt ein anderes Zertifikat als das hinterlegte</source>
        <translation>the server shows another certificate than the stored one</translation>
    </message>
    <message>
        <source>das Zertifikat des Servers wird nicht anerkannt (%1)</source>
        <translation>the server&apos;s certificate is not accepted (%1)</translation>
    </message>
    <message>
        <source>Server %1 Port %2 antwortet nicht verschlüsselt: %3</source>
        <translation>Server %1 port %2 does not answer encrypted: %3</translation>
    </message>
    <message>
        <source>Der Server %1 Port %2 verlangt eine verschlüsselte Verbindung (TLS). Bitte im Anmeldeprofil TLS=1 oder TLSZertifikat=Pfad des Zertifikats eintragen.</source>
        <translation>Server %1 port %2 requires an encrypted connection (TLS). Please set TLS=1 or TLSZertifikat=path of the certificate in the login profile.</translation>
    </message>
    <message>
        <source>Keine Verbindung zum Server</source>
        <translation>No connection to the server</translation>
    </message>
    <message>
        <source>Ein Wert vom Typ %1 kann nicht zum Server übertragen werden</source>
        <translation>A value of type %1 cannot be sent to the server</translation>
    </message>
    <message>
        <source>Ungültige Antwort des Servers: %1</source>
        <translation>Invalid answer from the server: %1</translation>
    </message>
    <message>
        <source>Antwort des Servers zu groß (%1 Bytes angekündigt)</source>
        <translation>The server&apos;s answer is too large (%1 bytes announced)</translation>
    </message>
    <message>
        <source>Verbindung zum Server verloren</source>
        <translation>Connection to the server lost</translation>
    </message>
    <message>
        <source>Der Server hat nicht innerhalb von %1 ms geantwortet</source>
        <translation>The server did not answer within %1 ms</translation>
    </message>
</context>
<context>
    <name>TcpDbFactory</name>
    <message>
        <source>Ungültige Verbindungsangabe &quot;%1&quot; (erwartet cn_iptcp:Server[Port]:Namensraum)</source>
        <translation>Invalid connection string &quot;%1&quot; (expected cn_iptcp:server[port]:namespace)</translation>
    </message>
    <message>
        <source>Keine Verbindung zum Server</source>
        <translation>No connection to the server</translation>
    </message>
</context>
<context>
    <name>TcpDbResultSet</name>
    <message>
        <source>Ergebnismenge: keine aktuelle Zeile</source>
        <translation>Result set: no current row</translation>
    </message>
    <message>
        <source>Ergebnismenge: Spalte %1 gibt es nicht (1 bis %2)</source>
        <translation>Result set: there is no column %1 (1 to %2)</translation>
    </message>
</context>
<context>
    <name>cacheapi</name>
    <message>
        <source>%1 Ungültige Anfrage! Kein Ergebnis gefunden<byte value="xd"/>
<byte value="xd"/>
%2 Aufruf von KX.Windwos Xecute %3</source>
        <translation>%1 Invalid request! No result found<byte value="xd"/>
<byte value="xd"/>
%2 call of KX.Windows Xecute %3</translation>
    </message>
    <message>
        <source>Vorgang: %1.<byte value="xd"/>
<byte value="xd"/>
Fehler: %2<byte value="xd"/>
%3<byte value="xd"/>
<byte value="xd"/>
</source>
        <translation>Operation: %1.<byte value="xd"/>
<byte value="xd"/>
Error: %2<byte value="xd"/>
%3<byte value="xd"/>
<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>Caché Zugriffsfehler</source>
        <translation>Caché access error</translation>
    </message>
    <message>
        <source>Anmeldung an Caché</source>
        <translation>Signing in to Caché</translation>
    </message>
    <message>
        <source>Keine Verbindung zum Server</source>
        <translation>No connection to the server</translation>
    </message>
    <message>
        <source>Server nach 3 Versuchen nicht erreichbar!<byte value="xd"/>
Bitte Kontrollieren Sie die Verbindungsdaten</source>
        <translation>Server not reachable after 3 attempts!<byte value="xd"/>
Please check the connection data</translation>
    </message>
    <message>
        <source>Der Server ist nicht erreichbar!<byte value="xd"/>
Bitte Versuchen Sie die Anmeldung zu einem späteren Zeitpunk noch ein mal.</source>
        <translation>The server cannot be reached!<byte value="xd"/>
Please try to sign in again later.</translation>
    </message>
    <message>
        <source>Anmeldung mit nicht existierendem Personalcode</source>
        <translation>Sign-in with a personnel code that does not exist</translation>
    </message>
    <message>
        <source>Passwort Falsch oder Benutzer nicht Aktiv.</source>
        <translation>Wrong password or user not active.</translation>
    </message>
    <message>
        <source>Anmeldung an Caché.</source>
        <translation>Signing in to Caché.</translation>
    </message>
    <message>
        <source>Firma Filiale Personal Setzen</source>
        <translation>Setting company, branch and user</translation>
    </message>
</context>
<context>
    <name>frmAbout</name>
    <message>
        <source>Info zu %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>Systeminformationen sind momentan nicht verfügbar</source>
        <translation>System information is not available at the moment</translation>
    </message>
</context>
<context>
    <name>korvex::FMArtsuWindow</name>
    <message>
        <source>Suche nach Artikel</source>
        <translation>Article search</translation>
    </message>
    <message>
        <source>&amp;Kurzbezeichnung::</source>
        <translation>&amp;Short name:</translation>
    </message>
    <message>
        <source>&amp;Aktiv:</source>
        <translation>&amp;Active:</translation>
    </message>
    <message>
        <source>&amp;Gelistet:</source>
        <translation>&amp;Listed:</translation>
    </message>
    <message>
        <source>&amp;Lieferant:</source>
        <translation>Su&amp;pplier:</translation>
    </message>
    <message>
        <source>&amp;Hauptgruppe:</source>
        <translation>&amp;Main group:</translation>
    </message>
    <message>
        <source>&amp;Untergruppe:</source>
        <translation>Su&amp;bgroup:</translation>
    </message>
    <message>
        <source>A&amp;bteilung:</source>
        <translation>&amp;Department:</translation>
    </message>
    <message>
        <source>Enter startet die Suche</source>
        <translation>Enter starts the search</translation>
    </message>
    <message>
        <source>Lieferantennummer; Pos1 öffnet die Lieferantensuche, Enter zeigt den Namen</source>
        <translation>Supplier number; Home opens the supplier search, Enter shows the name</translation>
    </message>
    <message>
        <source>Lieferant suchen (Pos1)</source>
        <translation>Search for a supplier (Home)</translation>
    </message>
    <message>
        <source>Lieferant suchen</source>
        <translation>Search for a supplier</translation>
    </message>
    <message>
        <source>Name des Lieferanten</source>
        <translation>Supplier&apos;s name</translation>
    </message>
    <message>
        <source>&amp;Suchen</source>
        <translation>S&amp;earch</translation>
    </message>
    <message>
        <source>Treffer</source>
        <translation>Hits</translation>
    </message>
    <message>
        <source>Enter oder Doppelklick übernimmt den gewählten Artikel</source>
        <translation>Enter or a double click takes the chosen article</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Bezeichnung</source>
        <translation>Description</translation>
    </message>
</context>
<context>
    <name>korvex::FMKnrsuWindow</name>
    <message>
        <source>Suche nach Kunden</source>
        <translation>Customer search</translation>
    </message>
    <message>
        <source>&amp;Kurzbezeichnung::</source>
        <translation>&amp;Short name:</translation>
    </message>
    <message>
        <source>K &amp;Gruppe:</source>
        <translation>&amp;Group:</translation>
    </message>
    <message>
        <source>Enter oder Doppelklick übernimmt den gewählten Kunden</source>
        <translation>Enter or a double click takes the chosen customer</translation>
    </message>
    <message>
        <source>Kundengruppe</source>
        <translation>Customer group</translation>
    </message>
</context>
<context>
    <name>korvex::FMLnrsuWindow</name>
    <message>
        <source>Suche nach Lieferant</source>
        <translation>Supplier search</translation>
    </message>
    <message>
        <source>&amp;Kurzbezeichnung:</source>
        <translation>&amp;Short name:</translation>
    </message>
    <message>
        <source>S&amp;AKonto:</source>
        <translation>&amp;Account:</translation>
    </message>
    <message>
        <source>Enter oder Doppelklick übernimmt den gewählten Lieferanten</source>
        <translation>Enter or a double click takes the chosen supplier</translation>
    </message>
    <message>
        <source>Sammelkontenart des Lieferanten</source>
        <translation>Kind of the supplier&apos;s collective account</translation>
    </message>
</context>
<context>
    <name>korvex::FMPassWindow</name>
    <message>
        <source>KORVEX Benutzeranmeldung</source>
        <translation>KORVEX Sign-in</translation>
    </message>
    <message>
        <source>Korvex &amp;Passwort:</source>
        <translation>Korvex &amp;password:</translation>
    </message>
    <message>
        <source>für Kompatibilität mit Altprog!:</source>
        <translation>For compatibility with the old program:</translation>
    </message>
    <message>
        <source>&amp;Server</source>
        <translation>&amp;Server</translation>
    </message>
    <message>
        <source>Zeigt die Liste der Server und die Verbindungsdaten</source>
        <translation>Shows the list of servers and the connection data</translation>
    </message>
    <message>
        <source>&amp;Anmelden</source>
        <translation>Sign &amp;in</translation>
    </message>
    <message>
        <source>A&amp;bbruch</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Beendet das Programm</source>
        <translation>Ends the program</translation>
    </message>
</context>
<context>
    <name>korvex::FMServerWindow</name>
    <message>
        <source>KORVEX Server</source>
        <translation>KORVEX Server</translation>
    </message>
    <message>
        <source>&amp;Mögliche Server</source>
        <translation>&amp;Available servers</translation>
    </message>
    <message>
        <source>Mögliche Server</source>
        <translation>Available servers</translation>
    </message>
    <message>
        <source>Nr</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>&amp;ServerIP:</source>
        <translation>Server &amp;IP:</translation>
    </message>
    <message>
        <source>&amp;Port:</source>
        <translation>&amp;Port:</translation>
    </message>
    <message>
        <source>&amp;Firma:</source>
        <translation>&amp;Company:</translation>
    </message>
    <message>
        <source>Fi&amp;liale:</source>
        <translation>&amp;Branch:</translation>
    </message>
    <message>
        <source>&amp;Namespace:</source>
        <translation>&amp;Namespace:</translation>
    </message>
    <message>
        <source>&amp;WJ:</source>
        <translation>Fiscal &amp;year:</translation>
    </message>
    <message>
        <source>Wirtschaftsjahr</source>
        <translation>The fiscal year of the session</translation>
    </message>
    <message>
        <source>&amp;Ändern</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>Gibt die Verbindungsdaten zum Ändern frei; gedrückt speichert ein zweites Drücken sie</source>
        <translation>Unlocks the connection data for editing; pressed again, it saves them</translation>
    </message>
    <message>
        <source>&amp;Zurück</source>
        <translation>Bac&amp;k</translation>
    </message>
    <message>
        <source>&amp;Eintrag als Standard</source>
        <translation>&amp;Set entry as standard</translation>
    </message>
    <message>
        <source>Pfeiltasten wählen einen Server; die Kontextmenütaste (Umschalt+F10) speichert ihn als Standard</source>
        <translation>The arrow keys pick a server; the context menu key (Shift+F10) saves it as the standard server</translation>
    </message>
</context>
<context>
    <name>korvex::NrSuWindow</name>
    <message>
        <source>Mindestens ein Zeichen; &quot;Suchen&quot; startet die Suche</source>
        <translation>At least one character; &quot;Search&quot; starts the search</translation>
    </message>
    <message>
        <source>&amp;Suchen</source>
        <translation>S&amp;earch</translation>
    </message>
    <message>
        <source>Treffer</source>
        <translation>Hits</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Bezeichnung</source>
        <translation>Description</translation>
    </message>
</context>
<context>
    <name>korvex::PrintPreviewDialog</name>
    <message>
        <source>Druckvorschau - KORVEX Listora</source>
        <translation>Print preview - KORVEX Listora</translation>
    </message>
    <message>
        <source>Seite</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>&amp;Vorherige Seite</source>
        <translation>&amp;Previous page</translation>
    </message>
    <message>
        <source>&amp;Nächste Seite</source>
        <translation>&amp;Next page</translation>
    </message>
    <message>
        <source>&amp;Drucken ...</source>
        <translation>Prin&amp;t ...</translation>
    </message>
    <message>
        <source>Als &amp;PDF speichern ...</source>
        <translation>Save as P&amp;DF ...</translation>
    </message>
    <message>
        <source>S&amp;chließen</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Seite %L1 von %L2</source>
        <translation>Page %L1 of %L2</translation>
    </message>
    <message>
        <source>%1; Bild auf und Bild ab blättern, Pos1 und Ende springen</source>
        <translation>%1; Page Up and Page Down turn the pages, Home and End jump</translation>
    </message>
    <message>
        <source>Die Seiten werden gedruckt ...</source>
        <translation>Printing the pages ...</translation>
    </message>
    <message>
        <source>Die Seiten konnten nicht gedruckt werden.</source>
        <translation>The pages could not be printed.</translation>
    </message>
    <message>
        <source>Als PDF speichern</source>
        <translation>Save as PDF</translation>
    </message>
    <message>
        <source>Filterliste.pdf</source>
        <translation>Filter list.pdf</translation>
    </message>
    <message>
        <source>PDF-Dateien (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>Die PDF-Datei wird geschrieben ...</source>
        <translation>Writing the PDF file ...</translation>
    </message>
</context>
<context>
    <name>korvex::frmAboutWindow</name>
    <message>
        <source>Foto</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>Produktname</source>
        <translation>Product name</translation>
    </message>
    <message>
        <source>Rechte</source>
        <translation>Rights</translation>
    </message>
    <message>
        <source>© 2026 Listora-Team. Alle Rechte vorbehalten.</source>
        <translation>© 2026 Listora team. All rights reserved.</translation>
    </message>
    <message>
        <source>Logo</source>
        <translation>Logo</translation>
    </message>
    <message>
        <source>Schreibt eine E-Mail an die Hersteller</source>
        <translation>Writes an e-mail to the makers</translation>
    </message>
    <message>
        <source>Öffnet die Webseite der Hersteller im Browser</source>
        <translation>Opens the makers&apos; web site in the browser</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&amp;Systeminfo...</source>
        <translation>&amp;System info...</translation>
    </message>
    <message>
        <source>Startet das Programm mit den Informationen über dieses System</source>
        <translation>Starts the program that shows information about this system</translation>
    </message>
</context>
</TS>
